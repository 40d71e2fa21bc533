-- A headless Ardour session that the plugin test drives one command a line on stdin.
-- Every answer is a line starting "@ "; what Ardour prints itself is left for the log.
-- A command's answer ends with "@ ok" or "@ error REASON".
--   start                          the audio engine on JACK
--   new DIR NAME FORMAT ID          a new session, a MIDI track "pad", the plugin on it
--                                   (FORMAT LV2 or VST3; ID the URI or the plugin's name)
--   load DIR NAME                   an existing session; its track "pad" and plugin
--   connect PORT                    the track's MIDI output to that JACK port
--   connected PORT                  "@ connected 1" when it is
--   params                          "@ param INDEX<TAB>AUTOMATABLE<TAB>LOWER<TAB>UPPER<TAB>VALUE<TAB>NAME"
--   set INDEX VALUE                 the parameter set through its control, as automation does
--   save / close / quit

local track, proc

-- Written and flushed at once: the test reads the answers through a pipe.
local function reply(text)
    io.stdout:write("@ ", text, "\n")
    io.stdout:flush()
end

local function find_plugin()
    track = Session:route_by_name("pad")
    if track:isnil() then error("no track pad") end
    proc = track:nth_plugin(0)
    if proc:isnil() then error("no plugin on pad") end
end

local commands = {}

function commands.start()
    AudioEngine:set_backend("JACK", "", "")
    if AudioEngine:start(false) ~= 0 then error("the engine did not start") end
end

function commands.new(dir, name, format, ...)
    local id = table.concat({...}, " ")
    if not create_session(dir, name, 48000) then error("no session made") end
    local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
    local tracks = Session:new_midi_track(midi, midi, false, ARDOUR.PluginInfo(), nil, nil, 1,
        "pad", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    if tracks:size() ~= 1 then error("no track made") end
    local p = ARDOUR.LuaAPI.new_plugin(Session, id, ARDOUR.PluginType[format], "")
    if p:isnil() then error("no plugin " .. id) end
    if tracks:front():add_processor_by_index(p, 0, nil, true) ~= 0 then
        error("the plugin was not added")
    end
    find_plugin()
end

function commands.load(dir, name)
    if not load_session(dir, name) then error("the session did not load") end
    find_plugin()
end

function commands.connect(port)
    if track:output():midi(0):connect(port) ~= 0 then error("not connected") end
end

function commands.connected(port)
    reply("connected " .. (track:output():midi(0):connected_to(port) and "1" or "0"))
end

function commands.params()
    local plugin = proc:to_insert():plugin(0)
    local automatable = {}
    for p in proc:to_automatable():all_automatable_params():iter() do
        if p:type() == ARDOUR.AutomationType.PluginAutomation then automatable[p:id()] = true end
    end
    local count = 0
    for i = 0, plugin:parameter_count() - 1 do
        local port, ok = plugin:nth_parameter(i, true)
        if ok[2] and plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
            local _, d = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
            local value = ARDOUR.LuaAPI.get_processor_param(proc, count, true)
            reply(string.format("param %d\t%d\t%g\t%g\t%g\t%s", count, automatable[port] and 1 or 0,
                d[2].lower, d[2].upper, value, plugin:parameter_label(port)))
            count = count + 1
        end
    end
end

function commands.set(index, value)
    if not ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value)) then
        error("not set")
    end
end

function commands.save()
    if Session:save_state("", false, false, false, false, false) ~= 0 then error("not saved") end
end

function commands.close()
    track, proc = nil, nil
    close_session()
end

while true do
    local line = io.read("l")
    if not line then break end
    local words = {}
    for w in line:gmatch("%S+") do words[#words + 1] = w end
    local name = table.remove(words, 1)
    if name == "quit" then reply("ok") break end
    local command = commands[name]
    if not command then
        reply("error unknown command " .. tostring(name))
    else
        local ok, why = pcall(command, table.unpack(words))
        reply(ok and "ok" or ("error " .. tostring(why)))
    end
end
