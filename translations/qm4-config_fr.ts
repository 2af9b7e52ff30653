<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>qm4::app::AgentPanel</name>
    <message>
        <source>%1 cannot be run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 failed%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the agent&apos;s autostart entry is not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder %1 cannot be made</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the autostart entry cannot be copied to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the agent did not stop: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The agent is running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic switching</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch the mouse&apos;s profile by the focused application, and show a notice when the mouse changes its CPI level by itself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The agent is not running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::app::AppPickerDialog</name>
    <message>
        <source>Picking needs automatic switching: turn it on, or choose the application from the list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose an Application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the application for this rule, pick its window, or type the name its window reports.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search, or type the application&apos;s ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Narrows the list; what is typed can be used as the application&apos;s ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recently focused applications first, then the installed ones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick a Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Then click the application&apos;s window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Then focus the application within %1 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus the application within %1 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use “%1” as typed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recently focused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No applications are known: type the ID, or pick a window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click the application&apos;s window. Esc cancels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No window was picked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No application took the focus within %1 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This desktop does not tell which application has the focus: choose it from the list or type its ID.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That window does not name its application: pick another one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That is this tool&apos;s own window: pick the application&apos;s window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Picked %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The ID its window reports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::app::CUpdaterDlg</name>
    <message>
        <source>Waiting for %1, which is using the mouse…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RegisterDeviceNotification Failed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarnwell QM4 Configuration Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Version :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software Version :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profiles…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>APPLY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Basic  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Advanced Sensor  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Buttons  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Button Mapping  </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::app::DemoPanel</name>
    <message>
        <source>Tarnwell QM4 Configuration Tool (demo)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QM4 virtual mouse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cable and buttons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press the CPI button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPI level:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polling rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Faults</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Busy next command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Busy polls:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stuck busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>transient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail next calls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failing calls:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kind of failure:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refuse writes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Block the mouse holds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scroll the block up and down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scroll the block sideways</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plugged in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unplugged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unplug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plug in</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::app::ProfileFiles</name>
    <message>
        <source>Profiles (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile also holds bytes of the mouse it was saved from that no setting names, and they differ from this mouse&apos;s. Nobody knows what they mean; they may belong to that mouse.

Keep this mouse&apos;s own bytes?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep This Mouse&apos;s Bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the Profile&apos;s Bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile %1 was not loaded.

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile %1 could not be read: it is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile %1 could not be read: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile could not be saved to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::app::ProfilesDialog</name>
    <message>
        <source>Profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profiles marked broken cannot be loaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Why the profile is broken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save current as…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile by application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>While the application has focus, the mouse holds the profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otherwise:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otherwise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile while no rule applies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules saved or why not</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The rules were changed in another program; they are shown as they are now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (broken)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Broken, so it cannot be loaded: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No saved profiles yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save what the pages show as the profile:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile was not saved: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace the profile %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile %1 was not saved: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile %1 was not loaded.

%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New name of the profile %1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile %1 was not renamed: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The rules that name %1 could not be changed: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the profile %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The profile %1 was not deleted: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(keep the mouse&apos;s settings)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>broken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile of rule %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The rules file is broken and is left as it is: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A rule puts a saved profile on the mouse, and no profile is saved yet. Save what the pages show as a profile first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has a rule already: choose its profile here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not saved yet. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The rules were not saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules saved.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::app::X11WindowPick</name>
    <message>
        <source>The X display cannot be reached, so no window can be picked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another program holds the mouse pointer, so no window can be picked now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The X display went away.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::ui::CDlgDeb</name>
    <message>
        <source>Left Button Multiclick Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Button Multiclick Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle Button Multiclick Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward Button Multiclick Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back Button Multiclick Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I understand that the Multiclick Filter is not a traditional debounce slider, lower values don&apos;t affect click latency.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slamclick Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velo Speed Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velo Safe Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SPDT:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 SPDT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch mode of the button</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::ui::CFixedCPI</name>
    <message>
        <source>FIXED CPI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X/Y Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPI, %1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::ui::CKeyboard</name>
    <message>
        <source>KEYBOARD KEY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a key:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SHIFT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CTRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key pressed or released last</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hook failed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::ui::CKivStatic</name>
    <message>
        <source>black</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>white</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cyan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>magenta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>grey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>light grey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::ui::CMouseSet</name>
    <message>
        <source>Right Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wheel Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wheel Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left-handed Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MOUSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KEYBOARD KEY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FIXED CPI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MEDIA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Functions for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space or Enter opens the functions to choose from</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPI: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X: %1, Y: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::ui::CSensorDlg</name>
    <message>
        <source>Polling Rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Angle Snapping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disable LED on Lift-Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LOD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPI Levels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X/Y Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ripple Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPI %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lift-off distance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of CPI levels in use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active CPI level; choosing it writes to the mouse at once</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 colour</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::ui::CSupportDlg</name>
    <message>
        <source>Force Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light Timer Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Medium Timer Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ripple Control Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ripple Control On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPI Downshift Tuning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smoothing Tuning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Motion Jitter Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Motion Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force max Sensor fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor Glass Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor Angle Tuning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qm4::ui::CpiLevelEditor</name>
    <message>
        <source>X:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPI %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPI, %1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unticked, X and Y of a level change together</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a positive integer.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
