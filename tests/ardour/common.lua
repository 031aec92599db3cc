-- Shared by the Ardour scripts: the plug-in format under test (SPARVELUNE_FORMAT: VST3 or LV2;
-- both plug-ins are named Sparvelune and offer the same parameter names), the Dummy backend
-- playing a sine wave into every capture port, checks that print one line each, and the
-- plug-in's parameters by name.
format = os.getenv("SPARVELUNE_FORMAT") or "VST3"
-- The session's and the track's name, and the prefix of every line the scripts print.
name = format:lower()
tag = "ardour-" .. name .. ": "
ARDOUR.config():set_hide_dummy_backend(false)

function start_engine()
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  assert(not backend:isnil(), "no Dummy backend")
  backend:set_device_name("Sine Wave")
  assert(AudioEngine:start(false) == 0, "the engine does not start")
end

failures = 0
function check(ok, what)
  print(tag .. (ok and "ok    " or "FAIL  ") .. what)
  if not ok then failures = failures + 1 end
end

-- Lets the engine run (the plug-in processes meanwhile).
function run_for(seconds)
  ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
end

-- The number of a named parameter as set_processor_param and get_processor_param take it, or
-- nil. Those count control parameters only, while parameter_label takes the plug-in's own
-- index: for a VST3 the two agree, for an LV2 plug-in the own index is the port index, which
-- counts the audio and atom ports too.
function parameter(plugin_insert, name)
  local plugin = plugin_insert:plugin(0)
  local control = 0
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) then
      if plugin:parameter_label(i) == name then return control end
      control = control + 1
    end
  end
  return nil
end

-- The loudest of the track's two meters (dBFS), read after a short run.
function level(track)
  local meter = track:peak_meter()
  meter:reset_max()
  run_for(0.5)
  return math.max(meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak),
                  meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
end

function near(a, b, tolerance)
  return a ~= nil and math.abs(a - b) <= tolerance
end

-- The values the first script sets and the second finds again: name, value, tolerance (Ardour
-- keeps values as floats).
settings = {
  {"Mix", 0.5, 1e-6},
  {"Feedback", 0.25, 1e-6},
  {"Gain Range Low", -6.0, 1e-4},
  {"Input Delay Range Low", 40.0, 1e-3},
  {"Input Delay Range High", 300.0, 1e-2},
  {"Max Simultaneous Grain", 24.0, 1e-6},
  {"Grain per second", 250.0, 1e-2},
}

-- Values of the preset Halo that the settings leave alone.
halo_values = {
  {"Pitch Transp Range High", 12.0, 1e-4},
  {"Grain Duration High", 200.0, 1e-2},
}

-- The automation control of a named parameter of a plug-in on a track.
function automation(processor, name)
  local insert = processor:to_plugininsert()
  local own = insert:plugin(0):nth_parameter(parameter(insert, name), true)
  return processor:to_automatable():automation_control(
      Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, own), false)
end

-- An automation of a value that settles, which create.lua writes and reopen.lua finds: the
-- input delay's high bound held, then moved within half a second (seconds, value).
automated = "Input Delay Range High"
automation_points = {{0.0, 2000.0}, {1.0, 2000.0}, {1.5, 600.0}}
