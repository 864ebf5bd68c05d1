#!/usr/bin/python3
# A stand-in for the desktop's GlobalShortcuts and Screenshot portals (org.freedesktop.portal.Desktop)
# on the session bus of the test that starts it, written with python3-dbus on a GLib main loop.
#
#   fake_desktop_portal.py [--shortcuts bind|refuse|absent] [--screenshot FILE|refuse|absent]
#                          [--trigger-prefix TEXT]
#
# GlobalShortcuts: CreateSession answers a session handle; BindShortcuts answers every shortcut
# asked for ("bind", with trigger_description = TEXT + its preferred trigger) or refuses with
# response 1 ("refuse"); "absent" leaves the interface out (calls fail with UnknownMethod).
# Screenshot: answers with a file URI of a fresh copy of FILE, refuses with response 1, or is absent.
# Logged on stdout, one line each: "ready" once the name is owned; "create-session";
# "bind ID description=D preferred=P" per shortcut, then "bound N"; "closed SESSION";
# "screenshot interactive=B uri=URI" (or "screenshot refused").
#
# Commands on stdin, one a line:
#   activate ID          Activated(session, ID, timestamp, {}) on the last session
#   change ID TRIGGER    ShortcutsChanged with ID's trigger_description now TRIGGER
# Each emitted signal is logged as "emitted". The program ends when stdin closes.
import argparse
import os
import shutil
import sys
import tempfile

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
SCREENSHOT = "org.freedesktop.portal.Screenshot"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.portal = portal
        self.path = path

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        say("closed " + self.path)
        if self.portal.session == self.path:
            self.portal.session = None
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, options):
        super().__init__(bus, PATH)
        self.bus = bus
        self.options = options
        self.session = None
        self.shortcuts = {}
        self.temp = tempfile.mkdtemp(prefix="fake-portal-")
        self.count = 0

    def respond_later(self, sender, token, code, results):
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender_part(sender), token)
        request = Request(self.bus, path)

        def send():
            request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        # The real portal answers after the call has returned.
        GLib.timeout_add(20, send)
        return dbus.ObjectPath(path)

    def check_shortcuts(self):
        if self.options.shortcuts == "absent":
            raise dbus.exceptions.DBusException("No such interface", name="org.freedesktop.DBus.Error.UnknownMethod")

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.check_shortcuts()
        say("create-session")
        token = str(options.get("session_handle_token", "s"))
        path = "/org/freedesktop/portal/desktop/session/%s/%s" % (sender_part(sender), token)
        Session(self.bus, path, self)
        self.session = path
        return self.respond_later(sender, str(options["handle_token"]), 0,
                                  {"session_handle": dbus.String(path)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        self.check_shortcuts()
        bound = []
        for shortcut_id, properties in shortcuts:
            description = str(properties.get("description", ""))
            preferred = str(properties.get("preferred_trigger", ""))
            say("bind %s description=%s preferred=%s" % (shortcut_id, description, preferred))
            trigger = self.options.trigger_prefix + preferred
            self.shortcuts[str(shortcut_id)] = (description, trigger)
            bound.append(dbus.Struct((shortcut_id, dbus.Dictionary(
                {"description": dbus.String(description), "trigger_description": dbus.String(trigger)},
                signature="sv")), signature=None))
        if self.options.shortcuts == "refuse":
            say("bound 0")
            return self.respond_later(sender, str(options["handle_token"]), 1, {})
        say("bound %d" % len(bound))
        return self.respond_later(sender, str(options["handle_token"]), 0,
                                  {"shortcuts": dbus.Array(bound, signature="(sa{sv})")})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session, shortcuts):
        pass

    @dbus.service.method(SCREENSHOT, in_signature="sa{sv}", out_signature="o", sender_keyword="sender")
    def Screenshot(self, parent_window, options, sender=None):
        mode = self.options.screenshot
        if mode == "absent":
            raise dbus.exceptions.DBusException("No such interface", name="org.freedesktop.DBus.Error.UnknownMethod")
        interactive = bool(options.get("interactive", False))
        if mode == "refuse":
            say("screenshot refused")
            return self.respond_later(sender, str(options["handle_token"]), 1, {})
        self.count += 1
        copy = os.path.join(self.temp, "Screenshot-%d.png" % self.count)
        shutil.copyfile(mode, copy)
        uri = "file://" + copy
        say("screenshot interactive=%s uri=%s" % ("true" if interactive else "false", uri))
        return self.respond_later(sender, str(options["handle_token"]), 0, {"uri": dbus.String(uri)})

    def run_command(self, line):
        words = line.split()
        if len(words) == 2 and words[0] == "activate" and self.session:
            self.Activated(dbus.ObjectPath(self.session), words[1], dbus.UInt64(1), dbus.Dictionary({}, signature="sv"))
        elif len(words) == 3 and words[0] == "change" and self.session:
            description = self.shortcuts.get(words[1], ("", ""))[0]
            self.shortcuts[words[1]] = (description, words[2])
            changed = [dbus.Struct((k, dbus.Dictionary({"description": dbus.String(d), "trigger_description": dbus.String(t)},
                                                        signature="sv"))) for k, (d, t) in self.shortcuts.items()]
            self.ShortcutsChanged(dbus.ObjectPath(self.session), dbus.Array(changed, signature="(sa{sv})"))
        else:
            say("unknown command: " + line)
            return
        say("emitted")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shortcuts", default="bind")
    parser.add_argument("--screenshot", default="absent")
    parser.add_argument("--trigger-prefix", default="")
    options = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, options)
    # Queueing would hide a second portal on the same bus: refuse instead.
    reply = bus.request_name(SERVICE, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if reply != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        say("cannot own " + SERVICE)
        return 1

    loop = GLib.MainLoop()
    pending = [b""]

    def on_input(fd, condition):
        data = os.read(fd, 4096)
        if not data:
            loop.quit()
            return False
        pending[0] += data
        while b"\n" in pending[0]:
            line, pending[0] = pending[0].split(b"\n", 1)
            if line.strip():
                portal.run_command(line.decode().strip())
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
    say("ready")
    loop.run()
    shutil.rmtree(portal.temp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
