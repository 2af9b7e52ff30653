// For the agent's desktop test: com.tarnwell.Qm4TestShell on the session bus activates the window of a WM class
// (Focus("--none") closes every window), tells the focused window's and lists the windows' WM classes, through
// the Shell's own window API.
/* exported init */
const {Gio} = imports.gi;

const XML = `<node><interface name="com.tarnwell.Qm4TestShell">
  <method name="Focus"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  <method name="Windows"><arg type="s" direction="out"/></method>
  <method name="Focused"><arg type="s" direction="out"/></method>
</interface></node>`;

class TestShell {
    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(XML, this);
        this._object.export(Gio.DBus.session, '/com/tarnwell/Qm4TestShell');
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, 'com.tarnwell.Qm4TestShell',
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._name);
        this._object.unexport();
    }

    _windows() {
        return global.get_window_actors().map(actor => actor.get_meta_window());
    }

    Focus(want) {
        const time = global.display.get_current_time_roundtrip();
        let done = false;
        for (const window of this._windows()) {
            if (want === '--none') {
                window.delete(time);
                done = true;
            } else if (window.get_wm_class() === want) {
                window.activate(time);
                done = true;
            }
        }
        return done;
    }

    Focused() {
        const window = global.display.focus_window;
        return window ? window.get_wm_class() || '' : '';
    }

    Windows() {
        return this._windows().map(window => window.get_wm_class() || '').sort().join(',');
    }
}

function init() {
    return new TestShell();
}
