-- Creates a session with one track, adds the plug-in (the VST3 found by Ardour's scan, or the
-- LV2 bundle found on Ardour's LV2 path), checks that it sounds and takes parameter changes,
-- loads a built-in preset, sets the shared settings and saves the session.
-- Environment: SPARVELUNE_SCRIPTS (this folder), SPARVELUNE_SESSION (a new folder).
dofile(os.getenv("SPARVELUNE_SCRIPTS") .. "/common.lua")
start_engine()
local folder = os.getenv("SPARVELUNE_SESSION")
local session = create_session(folder, name, 48000)
assert(session, "no session")
local track = session:new_audio_track(1, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
track:input():audio(0):disconnect_all()
track:input():audio(0):connect("system:capture_1")
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
                                     PBD.GroupControlDisposition.NoGroup)

local processor = ARDOUR.LuaAPI.new_plugin(session, "Sparvelune", ARDOUR.PluginType[format], "")
check(not processor:isnil(), "Ardour finds the " .. format)
if processor:isnil() then
  print(tag .. "failures " .. failures)
  return
end
check(track:add_processor_by_index(processor, 0, nil, true) == 0,
      "it adds the " .. format .. " to a track")
local insert = processor:to_plugininsert()
check(insert:plugin(0):name() == "Sparvelune", "the plug-in is named Sparvelune")

-- The defaults: grains from 500 ms on, no dry signal.
run_for(1.0)
local sounding = level(track)
check(sounding > -40, string.format("it renders audio that is not silent (%.1f dBFS)", sounding))
local mute = parameter(insert, "Mute")
ARDOUR.LuaAPI.set_processor_param(processor, mute, 1)
run_for(0.2)
local muted = level(track)
check(muted < -100, string.format("it takes a parameter change: muted (%.1f dBFS)", muted))
ARDOUR.LuaAPI.set_processor_param(processor, mute, 0)

-- A built-in preset, from the plug-in's program list; the settings below override some of its
-- values, and reopen.lua finds the others.
local halo = insert:plugin(0):preset_by_label("Halo")
check(halo ~= nil and halo.valid, "Ardour lists the built-in preset Halo")
if halo and halo.valid then check(insert:plugin(0):load_preset(halo), "it loads Halo") end
run_for(0.2)

for _, s in ipairs(settings) do
  local index = parameter(insert, s[1])
  check(index ~= nil, "the plug-in offers " .. s[1])
  if index then ARDOUR.LuaAPI.set_processor_param(processor, index, s[2]) end
end
-- Enough audio for the values to reach the plug-in and the reallocating ones to settle.
run_for(1.0)
local busy = level(track)
check(busy > -40, string.format("it sounds with the new values (%.1f dBFS)", busy))
-- The stereo class on a track of two inputs.
local stereo_track = session:new_audio_track(2, 2, nil, 1, name .. " stereo",
                                             ARDOUR.PresentationInfo.max_order,
                                             ARDOUR.TrackMode.Normal, true):front()
for c = 0, 1 do
  stereo_track:input():audio(c):disconnect_all()
  stereo_track:input():audio(c):connect("system:capture_" .. (c + 1))
end
stereo_track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
                                            PBD.GroupControlDisposition.NoGroup)
local stereo = ARDOUR.LuaAPI.new_plugin(session, "Sparvelune Stereo", ARDOUR.PluginType[format],
                                        "")
check(not stereo:isnil() and stereo_track:add_processor_by_index(stereo, 0, nil, true) == 0,
      "it adds Sparvelune Stereo to a stereo track")
run_for(1.0)
local stereo_level = level(stereo_track)
check(stereo_level > -40, string.format("Sparvelune Stereo sounds (%.1f dBFS)", stereo_level))

-- Ardour plays an automation of a value that settles (which it would refuse for a port marked
-- expensive or causing artifacts), and the plug-in sounds after it.
local control = automation(stereo, automated)
local rate = session:nominal_sample_rate()
for _, point in ipairs(automation_points) do
  control:alist():add(Temporal.timepos_t(math.floor(point[1] * rate)), point[2], false, false)
end
control:set_automation_state(ARDOUR.AutoState.Play)
session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
run_for(1.7)
local last = automation_points[#automation_points][2]
local played = control:get_value()
check(near(played, last, 0.01),
      string.format("Ardour plays the automation of %s (%s at its end, written %s)", automated,
                    played, last))
-- The new delay maximum cleared the delay line once it had settled: the grains sound again
-- once it holds the shortest delay (500 ms).
run_for(0.8)
local automated_level = level(stereo_track)
check(automated_level > -40,
      string.format("Sparvelune Stereo sounds with the automation (%.1f dBFS)", automated_level))
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
run_for(0.2)

check(session:save_state("", false, false, false, false, false) == 0, "the session saves")
print(tag .. "failures " .. failures)
