<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>qm4::app::AgentPanel</name>
    <message>
        <source>%1 cannot be run</source>
        <translation>%1 kann nicht ausgeführt werden</translation>
    </message>
    <message>
        <source>%1 %2 failed%3</source>
        <translation>%1 %2 ist fehlgeschlagen%3</translation>
    </message>
    <message>
        <source>the agent&apos;s autostart entry is not installed</source>
        <translation>der Autostart-Eintrag des Agenten ist nicht installiert</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>the autostart entry cannot be copied to %1</source>
        <translation>der Autostart-Eintrag kann nicht nach %1 kopiert werden</translation>
    </message>
    <message>
        <source>%1 cannot be started</source>
        <translation>%1 kann nicht gestartet werden</translation>
    </message>
    <message>
        <source>%1 cannot be removed</source>
        <translation>%1 kann nicht entfernt werden</translation>
    </message>
    <message>
        <source>the agent did not stop: </source>
        <translation>der Agent hat sich nicht beendet: </translation>
    </message>
    <message>
        <source>The agent is running.</source>
        <translation>Der Agent läuft.</translation>
    </message>
    <message>
        <source>Automatic switching</source>
        <translation>Automatisches Umschalten</translation>
    </message>
    <message>
        <source>Switch the mouse&apos;s profile by the focused application, and show a notice when the mouse changes its CPI level by itself</source>
        <translation>Schaltet das Profil der Maus nach der Anwendung im Vordergrund um und zeigt eine Benachrichtigung, wenn die Maus ihre CPI-Stufe von selbst wechselt</translation>
    </message>
    <message>
        <source>The agent is not running.</source>
        <translation>Der Agent läuft nicht.</translation>
    </message>
    <message>
        <source>Off.</source>
        <translation>Aus.</translation>
    </message>
</context>
<context>
    <name>qm4::app::AppPickerDialog</name>
    <message>
        <source>Picking needs automatic switching: turn it on, or choose the application from the list.</source>
        <translation>Zum Auswählen per Fenster muss das automatische Umschalten an sein: Schalten Sie es ein oder wählen Sie die Anwendung aus der Liste.</translation>
    </message>
    <message>
        <source>Choose an Application</source>
        <translation>Anwendung auswählen</translation>
    </message>
    <message>
        <source>Choose the application for this rule, pick its window, or type the name its window reports.</source>
        <translation>Wählen Sie die Anwendung für diese Regel, zeigen Sie auf ihr Fenster oder geben Sie den Namen ein, den ihr Fenster meldet.</translation>
    </message>
    <message>
        <source>Search, or type the application&apos;s ID</source>
        <translation>Suchen oder die ID der Anwendung eingeben</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <source>Narrows the list; what is typed can be used as the application&apos;s ID</source>
        <translation>Grenzt die Liste ein; die Eingabe kann als ID der Anwendung dienen</translation>
    </message>
    <message>
        <source>Applications</source>
        <translation>Anwendungen</translation>
    </message>
    <message>
        <source>Recently focused applications first, then the installed ones</source>
        <translation>Zuerst die zuletzt aktiven Anwendungen, dann die installierten</translation>
    </message>
    <message>
        <source>Pick a Window</source>
        <translation>Fenster wählen</translation>
    </message>
    <message>
        <source>Then click the application&apos;s window</source>
        <translation>Klicken Sie dann auf das Fenster der Anwendung</translation>
    </message>
    <message>
        <source>Then focus the application within %1 seconds</source>
        <translation>Holen Sie dann die Anwendung innerhalb von %1 Sekunden in den Vordergrund</translation>
    </message>
    <message>
        <source>Pick state</source>
        <translation>Stand der Auswahl</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>Verwenden</translation>
    </message>
    <message>
        <source>Focus the application within %1 seconds.</source>
        <translation>Holen Sie die Anwendung innerhalb von %1 Sekunden in den Vordergrund.</translation>
    </message>
    <message>
        <source>Use “%1” as typed</source>
        <translation>„%1“ wie eingegeben verwenden</translation>
    </message>
    <message>
        <source>Recently focused</source>
        <translation>Zuletzt im Vordergrund</translation>
    </message>
    <message>
        <source>Installed</source>
        <translation>Installiert</translation>
    </message>
    <message>
        <source>No applications are known: type the ID, or pick a window.</source>
        <translation>Keine Anwendungen bekannt: Geben Sie die ID ein oder wählen Sie ein Fenster.</translation>
    </message>
    <message>
        <source>Click the application&apos;s window. Esc cancels.</source>
        <translation>Klicken Sie auf das Fenster der Anwendung. Esc bricht ab.</translation>
    </message>
    <message>
        <source>No window was picked.</source>
        <translation>Es wurde kein Fenster gewählt.</translation>
    </message>
    <message>
        <source>No application took the focus within %1 seconds.</source>
        <translation>Innerhalb von %1 Sekunden kam keine Anwendung in den Vordergrund.</translation>
    </message>
    <message>
        <source>This desktop does not tell which application has the focus: choose it from the list or type its ID.</source>
        <translation>Diese Arbeitsumgebung meldet nicht, welche Anwendung im Vordergrund ist: Wählen Sie sie aus der Liste oder geben Sie ihre ID ein.</translation>
    </message>
    <message>
        <source>That window does not name its application: pick another one.</source>
        <translation>Dieses Fenster nennt seine Anwendung nicht: Wählen Sie ein anderes.</translation>
    </message>
    <message>
        <source>That is this tool&apos;s own window: pick the application&apos;s window.</source>
        <translation>Das ist das Fenster dieses Programms: Wählen Sie das Fenster der Anwendung.</translation>
    </message>
    <message>
        <source>Picked %1.</source>
        <translation>%1 gewählt.</translation>
    </message>
    <message>
        <source>The ID its window reports</source>
        <translation>Die ID, die ihr Fenster meldet</translation>
    </message>
    <message>
        <source>ID: %1</source>
        <translation>ID: %1</translation>
    </message>
</context>
<context>
    <name>qm4::app::CUpdaterDlg</name>
    <message>
        <source>Waiting for %1, which is using the mouse…</source>
        <translation>Warten auf %1, das die Maus gerade verwendet…</translation>
    </message>
    <message>
        <source>RegisterDeviceNotification Failed!</source>
        <translation>RegisterDeviceNotification fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Tarnwell QM4 Configuration Tool</source>
        <translation>Tarnwell QM4 Konfigurationsprogramm</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Firmware Version :</source>
        <translation>Firmware-Version:</translation>
    </message>
    <message>
        <source>Software Version :</source>
        <translation>Software-Version:</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Profiles…</source>
        <translation>Profile…</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importieren…</translation>
    </message>
    <message>
        <source>Read Again</source>
        <translation>Erneut lesen</translation>
    </message>
    <message>
        <source>Settings pages</source>
        <translation>Einstellungsseiten</translation>
    </message>
    <message>
        <source>APPLY</source>
        <translation>ÜBERNEHMEN</translation>
    </message>
    <message>
        <source>  Basic  </source>
        <translation>  Allgemein  </translation>
    </message>
    <message>
        <source>  Advanced Sensor  </source>
        <translation>  Sensor  </translation>
    </message>
    <message>
        <source>  Buttons  </source>
        <translation>  Tasten  </translation>
    </message>
    <message>
        <source>  Button Mapping  </source>
        <translation>  Tastenbelegung  </translation>
    </message>
</context>
<context>
    <name>qm4::app::CommandLine</name>
    <message>
        <source>Configures the Tarnwell QM4 gaming mouse.</source>
        <translation>Konfiguriert die Gaming-Maus Tarnwell QM4.</translation>
    </message>
    <message>
        <source>Displays help on the command-line options.</source>
        <translation>Zeigt die Hilfe zu den Befehlszeilenoptionen an.</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>unerwartetes Argument „%1“</translation>
    </message>
</context>
<context>
    <name>qm4::app::DemoPanel</name>
    <message>
        <source>Tarnwell QM4 Configuration Tool (demo)</source>
        <translation>Tarnwell QM4 Konfigurationsprogramm (Demo)</translation>
    </message>
    <message>
        <source>QM4 virtual mouse</source>
        <translation>Virtuelle QM4-Maus</translation>
    </message>
    <message>
        <source>Cable and buttons</source>
        <translation>Kabel und Tasten</translation>
    </message>
    <message>
        <source>Press the CPI button</source>
        <translation>CPI-Taste drücken</translation>
    </message>
    <message>
        <source>CPI level:</source>
        <translation>CPI-Stufe:</translation>
    </message>
    <message>
        <source>Polling rate:</source>
        <translation>Abfragerate:</translation>
    </message>
    <message>
        <source>Faults</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Busy next command</source>
        <translation>Nächster Befehl belegt</translation>
    </message>
    <message>
        <source>Busy polls:</source>
        <translation>Belegt-Abfragen:</translation>
    </message>
    <message>
        <source>Stuck busy</source>
        <translation>Dauerhaft belegt</translation>
    </message>
    <message>
        <source>transient</source>
        <translation>vorübergehend</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>Fail next calls</source>
        <translation>Nächste Aufrufe scheitern</translation>
    </message>
    <message>
        <source>Failing calls:</source>
        <translation>Scheiternde Aufrufe:</translation>
    </message>
    <message>
        <source>Kind of failure:</source>
        <translation>Art des Fehlers:</translation>
    </message>
    <message>
        <source>Refuse writes</source>
        <translation>Schreiben verweigern</translation>
    </message>
    <message>
        <source>Block the mouse holds</source>
        <translation>Block in der Maus</translation>
    </message>
    <message>
        <source>Scroll the block up and down</source>
        <translation>Block nach oben und unten blättern</translation>
    </message>
    <message>
        <source>Scroll the block sideways</source>
        <translation>Block seitwärts blättern</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Plugged in</source>
        <translation>Eingesteckt</translation>
    </message>
    <message>
        <source>Unplugged</source>
        <translation>Ausgesteckt</translation>
    </message>
    <message>
        <source>Unplug</source>
        <translation>Ausstecken</translation>
    </message>
    <message>
        <source>Plug in</source>
        <translation>Einstecken</translation>
    </message>
</context>
<context>
    <name>qm4::app::ProfileFiles</name>
    <message>
        <source>Profiles (*.json)</source>
        <translation>Profile (*.json)</translation>
    </message>
    <message>
        <source>Export Profile</source>
        <translation>Profil exportieren</translation>
    </message>
    <message>
        <source>Import Profile</source>
        <translation>Profil importieren</translation>
    </message>
    <message>
        <source>The profile also holds bytes of the mouse it was saved from that no setting names, and they differ from this mouse&apos;s. Nobody knows what they mean; they may belong to that mouse.

Keep this mouse&apos;s own bytes?</source>
        <translation>Das Profil enthält außerdem Bytes der Maus, von der es gespeichert wurde, die zu keiner Einstellung gehören, und sie weichen von denen dieser Maus ab. Ihre Bedeutung ist unbekannt; sie gehören möglicherweise zu jener Maus.

Die eigenen Bytes dieser Maus behalten?</translation>
    </message>
    <message>
        <source>Keep This Mouse&apos;s Bytes</source>
        <translation>Bytes dieser Maus behalten</translation>
    </message>
    <message>
        <source>Use the Profile&apos;s Bytes</source>
        <translation>Bytes des Profils verwenden</translation>
    </message>
    <message>
        <source>The profile %1 was not loaded.

%2</source>
        <translation>Das Profil %1 wurde nicht geladen.

%2</translation>
    </message>
    <message>
        <source>The profile %1 could not be read: it is not a regular file</source>
        <translation>Das Profil %1 konnte nicht gelesen werden: Es ist keine normale Datei</translation>
    </message>
    <message>
        <source>The profile %1 could not be read: %2</source>
        <translation>Das Profil %1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The profile could not be saved to %1: %2</source>
        <translation>Das Profil konnte nicht unter %1 gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>qm4::app::ProfilesDialog</name>
    <message>
        <source>Profiles</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Saved profiles</source>
        <translation>Gespeicherte Profile</translation>
    </message>
    <message>
        <source>Profiles marked broken cannot be loaded</source>
        <translation>Als beschädigt markierte Profile können nicht geladen werden</translation>
    </message>
    <message>
        <source>Why the profile is broken</source>
        <translation>Warum das Profil beschädigt ist</translation>
    </message>
    <message>
        <source>Save current as…</source>
        <translation>Aktuelles speichern als…</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Umbenennen…</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Profile by application</source>
        <translation>Profil nach Anwendung</translation>
    </message>
    <message>
        <source>Rules</source>
        <translation>Regeln</translation>
    </message>
    <message>
        <source>While the application has focus, the mouse holds the profile</source>
        <translation>Solange die Anwendung im Vordergrund ist, hält die Maus das Profil</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>Regel hinzufügen</translation>
    </message>
    <message>
        <source>Remove Rule</source>
        <translation>Regel entfernen</translation>
    </message>
    <message>
        <source>Otherwise:</source>
        <translation>Sonst:</translation>
    </message>
    <message>
        <source>Otherwise</source>
        <translation>Sonst</translation>
    </message>
    <message>
        <source>The profile while no rule applies</source>
        <translation>Das Profil, solange keine Regel zutrifft</translation>
    </message>
    <message>
        <source>Rules saved or why not</source>
        <translation>Regeln gespeichert oder warum nicht</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>The rules were changed in another program; they are shown as they are now.</source>
        <translation>Die Regeln wurden in einem anderen Programm geändert; sie werden so angezeigt, wie sie jetzt sind.</translation>
    </message>
    <message>
        <source>%1 (broken)</source>
        <translation>%1 (beschädigt)</translation>
    </message>
    <message>
        <source>Broken, so it cannot be loaded: %1</source>
        <translation>Beschädigt und daher nicht ladbar: %1</translation>
    </message>
    <message>
        <source>No saved profiles yet.</source>
        <translation>Noch keine gespeicherten Profile.</translation>
    </message>
    <message>
        <source>Save Profile</source>
        <translation>Profil speichern</translation>
    </message>
    <message>
        <source>Save what the pages show as the profile:</source>
        <translation>Was die Seiten zeigen, speichern als Profil:</translation>
    </message>
    <message>
        <source>The profile was not saved: %1.</source>
        <translation>Das Profil wurde nicht gespeichert: %1.</translation>
    </message>
    <message>
        <source>Replace the profile %1?</source>
        <translation>Das Profil %1 ersetzen?</translation>
    </message>
    <message>
        <source>The profile %1 was not saved: %2</source>
        <translation>Das Profil %1 wurde nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>The profile %1 was not loaded.

%2</source>
        <translation>Das Profil %1 wurde nicht geladen.

%2</translation>
    </message>
    <message>
        <source>Rename Profile</source>
        <translation>Profil umbenennen</translation>
    </message>
    <message>
        <source>New name of the profile %1:</source>
        <translation>Neuer Name des Profils %1:</translation>
    </message>
    <message>
        <source>The profile %1 was not renamed: %2</source>
        <translation>Das Profil %1 wurde nicht umbenannt: %2</translation>
    </message>
    <message>
        <source>The rules that name %1 could not be changed: %2</source>
        <translation>Die Regeln, die %1 nennen, konnten nicht geändert werden: %2</translation>
    </message>
    <message>
        <source>Delete the profile %1?</source>
        <translation>Das Profil %1 löschen?</translation>
    </message>
    <message>
        <source>The profile %1 was not deleted: %2</source>
        <translation>Das Profil %1 wurde nicht gelöscht: %2</translation>
    </message>
    <message>
        <source>(keep the mouse&apos;s settings)</source>
        <translation>(Einstellungen der Maus beibehalten)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>broken</source>
        <translation>beschädigt</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>fehlt</translation>
    </message>
    <message>
        <source>Profile of rule %1</source>
        <translation>Profil der Regel %1</translation>
    </message>
    <message>
        <source>The rules file is broken and is left as it is: %1</source>
        <translation>Die Regeldatei ist beschädigt und bleibt unverändert: %1</translation>
    </message>
    <message>
        <source>A rule puts a saved profile on the mouse, and no profile is saved yet. Save what the pages show as a profile first.</source>
        <translation>Eine Regel lädt ein gespeichertes Profil in die Maus, und es ist noch kein Profil gespeichert. Speichern Sie zuerst, was die Seiten zeigen, als Profil.</translation>
    </message>
    <message>
        <source>%1 has a rule already: choose its profile here.</source>
        <translation>%1 hat bereits eine Regel: Wählen Sie ihr Profil hier.</translation>
    </message>
    <message>
        <source>Not saved yet. %1</source>
        <translation>Noch nicht gespeichert. %1</translation>
    </message>
    <message>
        <source>The rules were not saved: %1</source>
        <translation>Die Regeln wurden nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>Rules saved.</source>
        <translation>Regeln gespeichert.</translation>
    </message>
</context>
<context>
    <name>qm4::app::X11WindowPick</name>
    <message>
        <source>The X display cannot be reached, so no window can be picked.</source>
        <translation>Die X-Anzeige ist nicht erreichbar, daher kann kein Fenster gewählt werden.</translation>
    </message>
    <message>
        <source>Another program holds the mouse pointer, so no window can be picked now.</source>
        <translation>Ein anderes Programm hält den Mauszeiger fest, daher kann jetzt kein Fenster gewählt werden.</translation>
    </message>
    <message>
        <source>The X display went away.</source>
        <translation>Die X-Anzeige ist nicht mehr da.</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CDlgDeb</name>
    <message>
        <source>Left Button Multiclick Filter</source>
        <translation>Multiklickfilter linke Taste</translation>
    </message>
    <message>
        <source>Left Button</source>
        <translation>Linke Taste</translation>
    </message>
    <message>
        <source>Right Button Multiclick Filter</source>
        <translation>Multiklickfilter rechte Taste</translation>
    </message>
    <message>
        <source>Right Button</source>
        <translation>Rechte Taste</translation>
    </message>
    <message>
        <source>Middle Button Multiclick Filter</source>
        <translation>Multiklickfilter mittlere Taste</translation>
    </message>
    <message>
        <source>Middle Button</source>
        <translation>Mittlere Taste</translation>
    </message>
    <message>
        <source>Forward Button Multiclick Filter</source>
        <translation>Multiklickfilter Vorwärtstaste</translation>
    </message>
    <message>
        <source>Forward Button</source>
        <translation>Vorwärtstaste</translation>
    </message>
    <message>
        <source>Back Button Multiclick Filter</source>
        <translation>Multiklickfilter Zurücktaste</translation>
    </message>
    <message>
        <source>Back Button</source>
        <translation>Zurücktaste</translation>
    </message>
    <message>
        <source>I understand that the Multiclick Filter is not a traditional debounce slider, lower values don&apos;t affect click latency.</source>
        <translation>Mir ist klar, dass der Multiklickfilter kein herkömmlicher Entprell-Regler ist; niedrigere Werte beeinflussen die Klicklatenz nicht.</translation>
    </message>
    <message>
        <source>Slamclick Filter</source>
        <translation>Slamclick-Filter</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <source>Velo Speed Mode</source>
        <translation>Velo-Speed-Modus</translation>
    </message>
    <message>
        <source>Velo Safe Mode</source>
        <translation>Velo-Safe-Modus</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>SPDT:</source>
        <translation>SPDT:</translation>
    </message>
    <message>
        <source>%1 SPDT</source>
        <translation>%1 SPDT</translation>
    </message>
    <message>
        <source>Switch mode of the button</source>
        <translation>Schaltmodus der Taste</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CFixedCPI</name>
    <message>
        <source>FIXED CPI</source>
        <translation>FESTE CPI</translation>
    </message>
    <message>
        <source>X/Y Settings</source>
        <translation>X/Y einzeln</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>CPI, %1 to %2</source>
        <translation>CPI, %1 bis %2</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CKeyboard</name>
    <message>
        <source>KEYBOARD KEY</source>
        <translation>TASTATURTASTE</translation>
    </message>
    <message>
        <source>Enter a key:</source>
        <translation>Taste:</translation>
    </message>
    <message>
        <source>SHIFT</source>
        <translation>SHIFT</translation>
    </message>
    <message>
        <source>CTRL</source>
        <translation>STRG</translation>
    </message>
    <message>
        <source>WIN</source>
        <translation>WIN</translation>
    </message>
    <message>
        <source>ALT</source>
        <translation>ALT</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The key pressed or released last</source>
        <translation>Die zuletzt gedrückte oder losgelassene Taste</translation>
    </message>
    <message>
        <source>hook failed.</source>
        <translation>Tastatur-Hook fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CKivStatic</name>
    <message>
        <source>black</source>
        <translation>schwarz</translation>
    </message>
    <message>
        <source>white</source>
        <translation>weiß</translation>
    </message>
    <message>
        <source>red</source>
        <translation>rot</translation>
    </message>
    <message>
        <source>green</source>
        <translation>grün</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>blau</translation>
    </message>
    <message>
        <source>yellow</source>
        <translation>gelb</translation>
    </message>
    <message>
        <source>cyan</source>
        <translation>cyan</translation>
    </message>
    <message>
        <source>magenta</source>
        <translation>magenta</translation>
    </message>
    <message>
        <source>grey</source>
        <translation>grau</translation>
    </message>
    <message>
        <source>light grey</source>
        <translation>hellgrau</translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <translation>%1 auf %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CMouseSet</name>
    <message>
        <source>Right Button</source>
        <translation>Rechte Taste</translation>
    </message>
    <message>
        <source>Middle Button</source>
        <translation>Mittlere Taste</translation>
    </message>
    <message>
        <source>Forward Button</source>
        <translation>Vorwärtstaste</translation>
    </message>
    <message>
        <source>Back Button</source>
        <translation>Zurücktaste</translation>
    </message>
    <message>
        <source>Wheel Up</source>
        <translation>Rad nach oben</translation>
    </message>
    <message>
        <source>Wheel Down</source>
        <translation>Rad nach unten</translation>
    </message>
    <message>
        <source>Left-handed Mode</source>
        <translation>Linkshändermodus</translation>
    </message>
    <message>
        <source>MOUSE</source>
        <translation>MAUS</translation>
    </message>
    <message>
        <source>KEYBOARD KEY</source>
        <translation>TASTATURTASTE</translation>
    </message>
    <message>
        <source>CPI</source>
        <translation>CPI</translation>
    </message>
    <message>
        <source>FIXED CPI</source>
        <translation>FESTE CPI</translation>
    </message>
    <message>
        <source>MEDIA</source>
        <translation>MEDIEN</translation>
    </message>
    <message>
        <source>Functions for %1</source>
        <translation>Funktionen für %1</translation>
    </message>
    <message>
        <source>Left Button</source>
        <translation>Linke Taste</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Space or Enter opens the functions to choose from</source>
        <translation>Leertaste oder Eingabetaste öffnet die Auswahl der Funktionen</translation>
    </message>
    <message>
        <source>CPI: %1</source>
        <translation>CPI: %1</translation>
    </message>
    <message>
        <source>X: %1, Y: %2</source>
        <translation>X: %1, Y: %2</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CSensorDlg</name>
    <message>
        <source>Polling Rate</source>
        <translation>Abfragerate</translation>
    </message>
    <message>
        <source>Angle Snapping</source>
        <translation>Winkelglättung</translation>
    </message>
    <message>
        <source>Disable LED on Lift-Off</source>
        <translation>LED aus beim Abheben</translation>
    </message>
    <message>
        <source>LOD</source>
        <translation>LOD</translation>
    </message>
    <message>
        <source>CPI Levels</source>
        <translation>CPI-Stufen</translation>
    </message>
    <message>
        <source>X/Y Settings</source>
        <translation>X/Y einzeln</translation>
    </message>
    <message>
        <source>Ripple Control</source>
        <translation>Ripple Control</translation>
    </message>
    <message>
        <source>CPI %1</source>
        <translation>CPI %1</translation>
    </message>
    <message>
        <source>Lift-off distance</source>
        <translation>Abhebehöhe</translation>
    </message>
    <message>
        <source>Number of CPI levels in use</source>
        <translation>Anzahl der genutzten CPI-Stufen</translation>
    </message>
    <message>
        <source>Active CPI level; choosing it writes to the mouse at once</source>
        <translation>Aktive CPI-Stufe; die Wahl wird sofort in die Maus geschrieben</translation>
    </message>
    <message>
        <source>%1 colour</source>
        <translation>Farbe von %1</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CSupportDlg</name>
    <message>
        <source>Force Off</source>
        <translation>Erzwungen aus</translation>
    </message>
    <message>
        <source>Light Timer Only</source>
        <translation>Nur kurzer Timer</translation>
    </message>
    <message>
        <source>Medium Timer Only</source>
        <translation>Nur mittlerer Timer</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Ripple Control Off</source>
        <translation>Ripple Control aus</translation>
    </message>
    <message>
        <source>Ripple Control On</source>
        <translation>Ripple Control an</translation>
    </message>
    <message>
        <source>CPI Downshift Tuning</source>
        <translation>CPI-Absenkung</translation>
    </message>
    <message>
        <source>Smoothing Tuning</source>
        <translation>Glättung</translation>
    </message>
    <message>
        <source>Motion Jitter Filter</source>
        <translation>Jitter-Filter</translation>
    </message>
    <message>
        <source>Motion Sync</source>
        <translation>Motion Sync</translation>
    </message>
    <message>
        <source>Force max Sensor fps</source>
        <translation>Max. fps erzwingen</translation>
    </message>
    <message>
        <source>Sensor Glass Mode</source>
        <translation>Glasmodus</translation>
    </message>
    <message>
        <source>Sensor Angle Tuning</source>
        <translation>Sensorwinkel</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CpiLevelEditor</name>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>CPI %1 %2</source>
        <translation>CPI %1 %2</translation>
    </message>
    <message>
        <source>CPI, %1 to %2</source>
        <translation>CPI, %1 bis %2</translation>
    </message>
    <message>
        <source>Unticked, X and Y of a level change together</source>
        <translation>Nicht angekreuzt ändern sich X und Y einer Stufe gemeinsam</translation>
    </message>
    <message>
        <source>Enter a positive integer.</source>
        <translation>Geben Sie eine positive ganze Zahl ein.</translation>
    </message>
</context>
</TS>
