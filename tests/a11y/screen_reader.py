#!/usr/bin/python3
"""Reads the program's accessibility tree over AT-SPI, as a screen reader does.

Started by the bus test with the program's process id. It answers one command per line on
standard input with one JSON line on standard output:
  tree             every slider and push button: role, name, value, range, text, description
  set NAME VALUE   sets the value of the slider called NAME, as a screen reader does
  read NAME        the value and the text of the slider called NAME
  watch NAME       from now on, keeps the value-changed events of the slider called NAME
  events COUNT     waits up to 10 s for COUNT such events; the values they carried
  quit
"""
import json
import sys
import time

import pyatspi
from gi.repository import GLib


def application(pid):
    # The program registers with the bus when its window is up; give it a little while.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:  # an application going away while it is listed
                pass
        time.sleep(0.2)
    raise SystemExit("no application with process id %d on the accessibility bus" % pid)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def shown_text(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except NotImplementedError:
        return None


def describe(node):
    role = node.getRoleName()
    entry = {"role": role, "name": node.name, "description": node.description}
    if role in ("slider", "spin button"):
        value = node.queryValue()
        entry.update(value=value.currentValue, min=value.minimumValue,
                     max=value.maximumValue, step=value.minimumIncrement,
                     text=shown_text(node))
    return entry


def sliders(app):
    found = {}
    for node in walk(app):
        if node.getRoleName() in ("slider", "spin button"):
            found[node.name] = node
    return found


def main():
    app = application(int(sys.argv[1]))
    by_name = None
    watched = {"name": None, "values": []}

    def value_changed(event):
        if event.source is not None and event.source.name == watched["name"]:
            watched["values"].append(event.source.queryValue().currentValue)

    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        if words[0] == "tree":
            nodes = [node for node in walk(app)
                     if node.getRoleName() in ("slider", "spin button", "push button")]
            entries = [describe(node) for node in nodes]
            # The walk is slow (a call over the bus per question): later commands reuse it.
            by_name = {e["name"]: node for e, node in zip(entries, nodes) if "value" in e}
            reply = {"objects": entries}
        elif words[0] == "watch":
            if watched["name"] is None:
                pyatspi.Registry.registerEventListener(
                    value_changed, "object:property-change:accessible-value")
            watched["name"] = " ".join(words[1:])
            watched["values"] = []
            reply = {"watching": watched["name"]}
        elif words[0] == "events":
            deadline = time.monotonic() + 10
            context = GLib.MainContext.default()
            while len(watched["values"]) < int(words[1]) and time.monotonic() < deadline:
                if not context.iteration(False):
                    time.sleep(0.01)
            reply = {"values": watched["values"]}
        elif words[0] in ("set", "read"):
            if by_name is None:
                by_name = sliders(app)
            value_at = len(words) - 1 if words[0] == "set" else len(words)
            name = " ".join(words[1:value_at])
            node = by_name.get(name)
            if node is None:
                reply = {"error": "no slider called " + name}
            elif words[0] == "set":
                node.queryValue().currentValue = float(words[-1])
                reply = {"done": name}
            else:
                reply = {"value": node.queryValue().currentValue, "text": shown_text(node)}
        else:
            reply = {"error": "unknown command " + words[0]}
        print(json.dumps(reply), flush=True)


if __name__ == "__main__":
    main()
