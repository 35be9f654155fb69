#!/usr/bin/python3
# Prints, one line each, the AT-SPI events a screen reader such as Orca acts on: an object that took
# the focus, an object of the notification role coming into view, a window activated. Fields are
# separated by tabs: the event, the role, the name, the description. "ready" comes first, once the
# listeners are registered.
import sys

import pyatspi

EVENTS = ["object:state-changed:focused", "object:state-changed:showing", "window:activate"]


def field(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def heard(event):
    if event.type.startswith("object:state-changed:") and not event.detail1:
        return
    try:
        source = event.source
        line = [event.type, source.getRoleName(), source.name, source.description]
    except Exception:  # the object went while the event travelled
        return
    print("\t".join(field(part) for part in line), flush=True)


for kind in EVENTS:
    pyatspi.Registry.registerEventListener(heard, kind)
# Heard as Orca hears them, so that the names the bus library keeps are renewed as Orca's are.
pyatspi.Registry.registerEventListener(lambda event: None, "object:property-change:accessible-name")
print("ready", flush=True)
sys.stdout.flush()
pyatspi.Registry.start()
