-- Opens the session create.lua saved: the plug-in is on its track again, with the values set
-- before the save (the preset's and the settings'), and sounds.
dofile(os.getenv("SPARVELUNE_SCRIPTS") .. "/common.lua")
start_engine()
local session = load_session(os.getenv("SPARVELUNE_SESSION"), name)
assert(session, "the session does not open")
local track = session:route_by_name(name):to_track()
check(not track:isnil(), "the track is there")
local processor = track:nth_plugin(0)
check(not processor:isnil() and processor:to_plugininsert():plugin(0):name() == "Sparvelune",
      "the " .. format .. " is on the track")
local insert = processor:to_plugininsert()
for _, s in ipairs(settings) do
  local index = parameter(insert, s[1])
  local value = index and ARDOUR.LuaAPI.get_processor_param(processor, index, true)
  check(near(value, s[2], s[3]),
        string.format("%s is %s after reopening (set %s)", s[1], tostring(value), s[2]))
end
-- Ardour takes them from the plug-in's state: the preset reached it through process.
for _, s in ipairs(halo_values) do
  local index = parameter(insert, s[1])
  local value = index and ARDOUR.LuaAPI.get_processor_param(processor, index, true)
  check(near(value, s[2], s[3]),
        string.format("%s is %s after reopening (Halo's %s)", s[1], tostring(value), s[2]))
end
check(ARDOUR.LuaAPI.get_processor_param(processor, parameter(insert, "Mute"), true) == 0,
      "Mute is off after reopening")
run_for(1.0)
local sounding = level(track)
check(sounding > -40, string.format("it sounds after reopening (%.1f dBFS)", sounding))
local stereo_track = session:route_by_name(name .. " stereo"):to_track()
local stereo = stereo_track:nth_plugin(0)
check(not stereo:isnil() and stereo:to_plugininsert():plugin(0):name() == "Sparvelune Stereo",
      "Sparvelune Stereo is on its track")
local stereo_level = level(stereo_track)
check(stereo_level > -40,
      string.format("Sparvelune Stereo sounds after reopening (%.1f dBFS)", stereo_level))
local control = automation(stereo, automated)
check(control:alist():size() == #automation_points and
      control:automation_state() == ARDOUR.AutoState.Play,
      string.format("the automation of %s is there to play (%d points)", automated,
                    control:alist():size()))
print(tag .. "failures " .. failures)
