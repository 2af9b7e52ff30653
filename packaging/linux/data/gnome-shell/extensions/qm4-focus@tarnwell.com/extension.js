// Reports the focused window's WM class and application ID to qm4-agent on each change of the focused window, and
// again whenever the agent (re)appears on the session bus.
/* exported init */
const {Gio, GLib, Shell} = imports.gi;

const AGENT = 'com.tarnwell.Qm4Agent';
const PATH = '/com/tarnwell/Qm4Agent';
const IFACE = 'com.tarnwell.Qm4Agent.Focus';

class FocusReporter {
    enable() {
        this._focusSignal = global.display.connect('notify::focus-window', () => this._report());
        this._watch = Gio.bus_watch_name(Gio.BusType.SESSION, AGENT, Gio.BusNameWatcherFlags.NONE,
            () => this._report(), null);
        this._report();
    }

    disable() {
        global.display.disconnect(this._focusSignal);
        Gio.bus_unwatch_name(this._watch);
    }

    _report() {
        const window = global.display.focus_window;
        let wmClass = '';
        let appId = '';
        if (window) {
            wmClass = window.get_wm_class() || '';
            const app = Shell.WindowTracker.get_default().get_window_app(window);
            const id = app ? app.get_id() : null;
            // Windows the Shell cannot match to a desktop file get a made-up "window:N" id.
            if (id && !id.startsWith('window:'))
                appId = id.replace(/\.desktop$/, '');
            else
                appId = window.get_gtk_application_id() || '';
        }
        Gio.DBus.session.call(AGENT, PATH, IFACE, 'Report', new GLib.Variant('(ss)', [wmClass, appId]), null,
            Gio.DBusCallFlags.NO_AUTO_START, 1000, null, null);
    }
}

function init() {
    return new FocusReporter();
}
