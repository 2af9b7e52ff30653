// Reports the active window's application to qm4-agent, which loads this script into KWin: once at load, then on
// every activation. Plasma 6 names the signal windowActivated, Plasma 5 clientActivated.
var agent = "com.tarnwell.Qm4Agent";
var path = "/com/tarnwell/Qm4Agent";
var iface = "com.tarnwell.Qm4Agent.Focus";

// Plasma 5 hands byte arrays (resourceClass) to scripts as ArrayBuffers, Plasma 6 as strings.
function text(value) {
    if (value === undefined || value === null)
        return "";
    if (typeof value === "string")
        return value;
    if (value instanceof ArrayBuffer) {
        var bytes = new Uint8Array(value);
        var raw = "";
        for (var i = 0; i < bytes.length; ++i)
            raw += String.fromCharCode(bytes[i]);
        try {
            return decodeURIComponent(escape(raw));
        } catch (e) {
            return raw;
        }
    }
    return String(value);
}

function report(window) {
    var app = window ? text(window.resourceClass) : "";
    var desktopFile = window ? text(window.desktopFileName) : "";
    callDBus(agent, path, iface, "Report", app, desktopFile);
}

if (workspace.windowActivated !== undefined) {
    workspace.windowActivated.connect(report);
    report(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(report);
    report(workspace.activeClient);
}
