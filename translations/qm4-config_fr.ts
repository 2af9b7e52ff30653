<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>qm4::app::AgentPanel</name>
    <message>
        <source>%1 cannot be run</source>
        <translation>impossible d&apos;exécuter %1</translation>
    </message>
    <message>
        <source>%1 %2 failed%3</source>
        <translation>échec de %1 %2%3</translation>
    </message>
    <message>
        <source>the agent&apos;s autostart entry is not installed</source>
        <translation>l&apos;entrée de démarrage automatique de l&apos;agent n&apos;est pas installée</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made</source>
        <translation>impossible de créer le dossier %1</translation>
    </message>
    <message>
        <source>the autostart entry cannot be copied to %1</source>
        <translation>impossible de copier l&apos;entrée de démarrage automatique dans %1</translation>
    </message>
    <message>
        <source>%1 cannot be started</source>
        <translation>impossible de démarrer %1</translation>
    </message>
    <message>
        <source>%1 cannot be removed</source>
        <translation>impossible de supprimer %1</translation>
    </message>
    <message>
        <source>the agent did not stop: </source>
        <translation>l&apos;agent ne s&apos;est pas arrêté : </translation>
    </message>
    <message>
        <source>The agent is running.</source>
        <translation>L&apos;agent est en cours d&apos;exécution.</translation>
    </message>
    <message>
        <source>Automatic switching</source>
        <translation>Changement automatique</translation>
    </message>
    <message>
        <source>Switch the mouse&apos;s profile by the focused application, and show a notice when the mouse changes its CPI level by itself</source>
        <translation>Changer le profil de la souris selon l&apos;application au premier plan, et afficher une notification quand la souris change d&apos;elle-même de niveau CPI</translation>
    </message>
    <message>
        <source>The agent is not running.</source>
        <translation>L&apos;agent n&apos;est pas en cours d&apos;exécution.</translation>
    </message>
    <message>
        <source>Off.</source>
        <translation>Désactivé.</translation>
    </message>
</context>
<context>
    <name>qm4::app::AppPickerDialog</name>
    <message>
        <source>Picking needs automatic switching: turn it on, or choose the application from the list.</source>
        <translation>La désignation d&apos;une fenêtre nécessite le changement automatique : activez-le, ou choisissez l&apos;application dans la liste.</translation>
    </message>
    <message>
        <source>Choose an Application</source>
        <translation>Choisir une application</translation>
    </message>
    <message>
        <source>Choose the application for this rule, pick its window, or type the name its window reports.</source>
        <translation>Choisissez l&apos;application de cette règle, désignez sa fenêtre ou saisissez le nom que sa fenêtre indique.</translation>
    </message>
    <message>
        <source>Search, or type the application&apos;s ID</source>
        <translation>Rechercher, ou saisir l&apos;identifiant de l&apos;application</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>Narrows the list; what is typed can be used as the application&apos;s ID</source>
        <translation>Filtre la liste ; le texte saisi peut servir d&apos;identifiant de l&apos;application</translation>
    </message>
    <message>
        <source>Applications</source>
        <translation>Applications</translation>
    </message>
    <message>
        <source>Recently focused applications first, then the installed ones</source>
        <translation>D&apos;abord les applications récemment au premier plan, puis les applications installées</translation>
    </message>
    <message>
        <source>Pick a Window</source>
        <translation>Désigner une fenêtre</translation>
    </message>
    <message>
        <source>Then click the application&apos;s window</source>
        <translation>Cliquez ensuite sur la fenêtre de l&apos;application</translation>
    </message>
    <message>
        <source>Then focus the application within %1 seconds</source>
        <translation>Mettez ensuite l&apos;application au premier plan dans les %1 secondes</translation>
    </message>
    <message>
        <source>Pick state</source>
        <translation>État de la désignation</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>Utiliser</translation>
    </message>
    <message>
        <source>Focus the application within %1 seconds.</source>
        <translation>Mettez l&apos;application au premier plan dans les %1 secondes.</translation>
    </message>
    <message>
        <source>Use “%1” as typed</source>
        <translation>Utiliser « %1 » tel que saisi</translation>
    </message>
    <message>
        <source>Recently focused</source>
        <translation>Récemment au premier plan</translation>
    </message>
    <message>
        <source>Installed</source>
        <translation>Installées</translation>
    </message>
    <message>
        <source>No applications are known: type the ID, or pick a window.</source>
        <translation>Aucune application connue : saisissez l&apos;identifiant ou désignez une fenêtre.</translation>
    </message>
    <message>
        <source>Click the application&apos;s window. Esc cancels.</source>
        <translation>Cliquez sur la fenêtre de l&apos;application. Échap pour annuler.</translation>
    </message>
    <message>
        <source>No window was picked.</source>
        <translation>Aucune fenêtre n&apos;a été désignée.</translation>
    </message>
    <message>
        <source>No application took the focus within %1 seconds.</source>
        <translation>Aucune application n&apos;est passée au premier plan dans les %1 secondes.</translation>
    </message>
    <message>
        <source>This desktop does not tell which application has the focus: choose it from the list or type its ID.</source>
        <translation>Ce bureau n&apos;indique pas quelle application est au premier plan : choisissez-la dans la liste ou saisissez son identifiant.</translation>
    </message>
    <message>
        <source>That window does not name its application: pick another one.</source>
        <translation>Cette fenêtre n&apos;indique pas son application : désignez-en une autre.</translation>
    </message>
    <message>
        <source>That is this tool&apos;s own window: pick the application&apos;s window.</source>
        <translation>C&apos;est la fenêtre de cet outil : désignez la fenêtre de l&apos;application.</translation>
    </message>
    <message>
        <source>Picked %1.</source>
        <translation>%1 désignée.</translation>
    </message>
    <message>
        <source>The ID its window reports</source>
        <translation>L&apos;identifiant qu&apos;indique sa fenêtre</translation>
    </message>
    <message>
        <source>ID: %1</source>
        <translation>Identifiant : %1</translation>
    </message>
</context>
<context>
    <name>qm4::app::CUpdaterDlg</name>
    <message>
        <source>Waiting for %1, which is using the mouse…</source>
        <translation>En attente de %1, qui utilise la souris…</translation>
    </message>
    <message>
        <source>RegisterDeviceNotification Failed!</source>
        <translation>Échec de RegisterDeviceNotification !</translation>
    </message>
    <message>
        <source>Tarnwell QM4 Configuration Tool</source>
        <translation>Outil de configuration Tarnwell QM4</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Informations</translation>
    </message>
    <message>
        <source>Firmware Version :</source>
        <translation>Micrologiciel :</translation>
    </message>
    <message>
        <source>Software Version :</source>
        <translation>Logiciel :</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>Réglages usine</translation>
    </message>
    <message>
        <source>Profiles…</source>
        <translation>Profils…</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exporter…</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importer…</translation>
    </message>
    <message>
        <source>Read Again</source>
        <translation>Relire</translation>
    </message>
    <message>
        <source>Settings pages</source>
        <translation>Pages de réglages</translation>
    </message>
    <message>
        <source>APPLY</source>
        <translation>APPLIQUER</translation>
    </message>
    <message>
        <source>  Basic  </source>
        <translation>  Général  </translation>
    </message>
    <message>
        <source>  Advanced Sensor  </source>
        <translation>  Capteur  </translation>
    </message>
    <message>
        <source>  Buttons  </source>
        <translation>  Boutons  </translation>
    </message>
    <message>
        <source>  Button Mapping  </source>
        <translation>  Affectation  </translation>
    </message>
</context>
<context>
    <name>qm4::app::CommandLine</name>
    <message>
        <source>Configures the Tarnwell QM4 gaming mouse.</source>
        <translation>Configure la souris de jeu Tarnwell QM4.</translation>
    </message>
    <message>
        <source>Displays help on the command-line options.</source>
        <translation>Affiche l&apos;aide sur les options de la ligne de commande.</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>argument inattendu « %1 »</translation>
    </message>
</context>
<context>
    <name>qm4::app::DemoPanel</name>
    <message>
        <source>Tarnwell QM4 Configuration Tool (demo)</source>
        <translation>Outil de configuration Tarnwell QM4 (démo)</translation>
    </message>
    <message>
        <source>QM4 virtual mouse</source>
        <translation>Souris virtuelle QM4</translation>
    </message>
    <message>
        <source>Cable and buttons</source>
        <translation>Câble et boutons</translation>
    </message>
    <message>
        <source>Press the CPI button</source>
        <translation>Appuyer sur le bouton CPI</translation>
    </message>
    <message>
        <source>CPI level:</source>
        <translation>Niveau CPI :</translation>
    </message>
    <message>
        <source>Polling rate:</source>
        <translation>Taux de rapport :</translation>
    </message>
    <message>
        <source>Faults</source>
        <translation>Pannes</translation>
    </message>
    <message>
        <source>Busy next command</source>
        <translation>Occupée à la prochaine commande</translation>
    </message>
    <message>
        <source>Busy polls:</source>
        <translation>Interrogations occupées :</translation>
    </message>
    <message>
        <source>Stuck busy</source>
        <translation>Bloquée occupée</translation>
    </message>
    <message>
        <source>transient</source>
        <translation>passagère</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>définitive</translation>
    </message>
    <message>
        <source>Fail next calls</source>
        <translation>Faire échouer les prochains appels</translation>
    </message>
    <message>
        <source>Failing calls:</source>
        <translation>Appels en échec :</translation>
    </message>
    <message>
        <source>Kind of failure:</source>
        <translation>Type d&apos;échec :</translation>
    </message>
    <message>
        <source>Refuse writes</source>
        <translation>Refuser les écritures</translation>
    </message>
    <message>
        <source>Block the mouse holds</source>
        <translation>Bloc que contient la souris</translation>
    </message>
    <message>
        <source>Scroll the block up and down</source>
        <translation>Faire défiler le bloc verticalement</translation>
    </message>
    <message>
        <source>Scroll the block sideways</source>
        <translation>Faire défiler le bloc horizontalement</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Plugged in</source>
        <translation>Branchée</translation>
    </message>
    <message>
        <source>Unplugged</source>
        <translation>Débranchée</translation>
    </message>
    <message>
        <source>Unplug</source>
        <translation>Débrancher</translation>
    </message>
    <message>
        <source>Plug in</source>
        <translation>Brancher</translation>
    </message>
</context>
<context>
    <name>qm4::app::ProfileFiles</name>
    <message>
        <source>Profiles (*.json)</source>
        <translation>Profils (*.json)</translation>
    </message>
    <message>
        <source>Export Profile</source>
        <translation>Exporter le profil</translation>
    </message>
    <message>
        <source>Import Profile</source>
        <translation>Importer un profil</translation>
    </message>
    <message>
        <source>The profile also holds bytes of the mouse it was saved from that no setting names, and they differ from this mouse&apos;s. Nobody knows what they mean; they may belong to that mouse.

Keep this mouse&apos;s own bytes?</source>
        <translation>Le profil contient aussi des octets de la souris d&apos;où il a été enregistré, qu&apos;aucun réglage ne désigne, et ils diffèrent de ceux de cette souris. Personne ne sait ce qu&apos;ils signifient ; ils sont peut-être propres à cette souris-là.

Conserver les octets de cette souris ?</translation>
    </message>
    <message>
        <source>Keep This Mouse&apos;s Bytes</source>
        <translation>Conserver ceux de cette souris</translation>
    </message>
    <message>
        <source>Use the Profile&apos;s Bytes</source>
        <translation>Utiliser ceux du profil</translation>
    </message>
    <message>
        <source>The profile %1 was not loaded.

%2</source>
        <translation>Le profil %1 n&apos;a pas été chargé.

%2</translation>
    </message>
    <message>
        <source>The profile %1 could not be read: it is not a regular file</source>
        <translation>Impossible de lire le profil %1 : ce n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>The profile %1 could not be read: %2</source>
        <translation>Impossible de lire le profil %1 : %2</translation>
    </message>
    <message>
        <source>The profile could not be saved to %1: %2</source>
        <translation>Impossible d&apos;enregistrer le profil dans %1 : %2</translation>
    </message>
</context>
<context>
    <name>qm4::app::ProfilesDialog</name>
    <message>
        <source>Profiles</source>
        <translation>Profils</translation>
    </message>
    <message>
        <source>Saved profiles</source>
        <translation>Profils enregistrés</translation>
    </message>
    <message>
        <source>Profiles marked broken cannot be loaded</source>
        <translation>Les profils marqués comme endommagés ne peuvent pas être chargés</translation>
    </message>
    <message>
        <source>Why the profile is broken</source>
        <translation>Pourquoi le profil est endommagé</translation>
    </message>
    <message>
        <source>Save current as…</source>
        <translation>Enregistrer l&apos;actuel sous…</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Charger</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Renommer…</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Profile by application</source>
        <translation>Profil selon l&apos;application</translation>
    </message>
    <message>
        <source>Rules</source>
        <translation>Règles</translation>
    </message>
    <message>
        <source>While the application has focus, the mouse holds the profile</source>
        <translation>Tant que l&apos;application est au premier plan, la souris utilise le profil</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>Ajouter une règle</translation>
    </message>
    <message>
        <source>Remove Rule</source>
        <translation>Supprimer la règle</translation>
    </message>
    <message>
        <source>Otherwise:</source>
        <translation>Sinon :</translation>
    </message>
    <message>
        <source>Otherwise</source>
        <translation>Sinon</translation>
    </message>
    <message>
        <source>The profile while no rule applies</source>
        <translation>Le profil utilisé quand aucune règle ne s&apos;applique</translation>
    </message>
    <message>
        <source>Rules saved or why not</source>
        <translation>Règles enregistrées, ou pourquoi elles ne le sont pas</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>The rules were changed in another program; they are shown as they are now.</source>
        <translation>Les règles ont été modifiées dans un autre programme ; elles sont affichées telles qu&apos;elles sont maintenant.</translation>
    </message>
    <message>
        <source>%1 (broken)</source>
        <translation>%1 (endommagé)</translation>
    </message>
    <message>
        <source>Broken, so it cannot be loaded: %1</source>
        <translation>Endommagé, il ne peut donc pas être chargé : %1</translation>
    </message>
    <message>
        <source>No saved profiles yet.</source>
        <translation>Aucun profil enregistré pour l&apos;instant.</translation>
    </message>
    <message>
        <source>Save Profile</source>
        <translation>Enregistrer le profil</translation>
    </message>
    <message>
        <source>Save what the pages show as the profile:</source>
        <translation>Enregistrer ce qu&apos;affichent les pages sous le profil :</translation>
    </message>
    <message>
        <source>The profile was not saved: %1.</source>
        <translation>Le profil n&apos;a pas été enregistré : %1.</translation>
    </message>
    <message>
        <source>Replace the profile %1?</source>
        <translation>Remplacer le profil %1 ?</translation>
    </message>
    <message>
        <source>The profile %1 was not saved: %2</source>
        <translation>Le profil %1 n&apos;a pas été enregistré : %2</translation>
    </message>
    <message>
        <source>The profile %1 was not loaded.

%2</source>
        <translation>Le profil %1 n&apos;a pas été chargé.

%2</translation>
    </message>
    <message>
        <source>Rename Profile</source>
        <translation>Renommer le profil</translation>
    </message>
    <message>
        <source>New name of the profile %1:</source>
        <translation>Nouveau nom du profil %1 :</translation>
    </message>
    <message>
        <source>The profile %1 was not renamed: %2</source>
        <translation>Le profil %1 n&apos;a pas été renommé : %2</translation>
    </message>
    <message>
        <source>The rules that name %1 could not be changed: %2</source>
        <translation>Impossible de modifier les règles qui désignent %1 : %2</translation>
    </message>
    <message>
        <source>Delete the profile %1?</source>
        <translation>Supprimer le profil %1 ?</translation>
    </message>
    <message>
        <source>The profile %1 was not deleted: %2</source>
        <translation>Le profil %1 n&apos;a pas été supprimé : %2</translation>
    </message>
    <message>
        <source>(keep the mouse&apos;s settings)</source>
        <translation>(conserver les réglages de la souris)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>broken</source>
        <translation>endommagé</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>introuvable</translation>
    </message>
    <message>
        <source>Profile of rule %1</source>
        <translation>Profil de la règle %1</translation>
    </message>
    <message>
        <source>The rules file is broken and is left as it is: %1</source>
        <translation>Le fichier des règles est endommagé et reste tel quel : %1</translation>
    </message>
    <message>
        <source>A rule puts a saved profile on the mouse, and no profile is saved yet. Save what the pages show as a profile first.</source>
        <translation>Une règle applique un profil enregistré à la souris, et aucun profil n&apos;est encore enregistré. Enregistrez d&apos;abord ce qu&apos;affichent les pages comme profil.</translation>
    </message>
    <message>
        <source>%1 has a rule already: choose its profile here.</source>
        <translation>%1 a déjà une règle : choisissez son profil ici.</translation>
    </message>
    <message>
        <source>Not saved yet. %1</source>
        <translation>Pas encore enregistrées. %1</translation>
    </message>
    <message>
        <source>The rules were not saved: %1</source>
        <translation>Les règles n&apos;ont pas été enregistrées : %1</translation>
    </message>
    <message>
        <source>Rules saved.</source>
        <translation>Règles enregistrées.</translation>
    </message>
</context>
<context>
    <name>qm4::app::X11WindowPick</name>
    <message>
        <source>The X display cannot be reached, so no window can be picked.</source>
        <translation>L&apos;affichage X est injoignable ; aucune fenêtre ne peut donc être désignée.</translation>
    </message>
    <message>
        <source>Another program holds the mouse pointer, so no window can be picked now.</source>
        <translation>Un autre programme retient le pointeur de la souris ; aucune fenêtre ne peut être désignée pour l&apos;instant.</translation>
    </message>
    <message>
        <source>The X display went away.</source>
        <translation>L&apos;affichage X a disparu.</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CDlgDeb</name>
    <message>
        <source>Left Button Multiclick Filter</source>
        <translation>Filtre multiclic bouton gauche</translation>
    </message>
    <message>
        <source>Left Button</source>
        <translation>Bouton gauche</translation>
    </message>
    <message>
        <source>Right Button Multiclick Filter</source>
        <translation>Filtre multiclic bouton droit</translation>
    </message>
    <message>
        <source>Right Button</source>
        <translation>Bouton droit</translation>
    </message>
    <message>
        <source>Middle Button Multiclick Filter</source>
        <translation>Filtre multiclic bouton central</translation>
    </message>
    <message>
        <source>Middle Button</source>
        <translation>Bouton central</translation>
    </message>
    <message>
        <source>Forward Button Multiclick Filter</source>
        <translation>Filtre multiclic bouton avant</translation>
    </message>
    <message>
        <source>Forward Button</source>
        <translation>Bouton avant</translation>
    </message>
    <message>
        <source>Back Button Multiclick Filter</source>
        <translation>Filtre multiclic bouton arrière</translation>
    </message>
    <message>
        <source>Back Button</source>
        <translation>Bouton arrière</translation>
    </message>
    <message>
        <source>I understand that the Multiclick Filter is not a traditional debounce slider, lower values don&apos;t affect click latency.</source>
        <translation>Je comprends que le filtre multiclic n&apos;est pas un anti-rebond classique : le baisser ne réduit pas la latence.</translation>
    </message>
    <message>
        <source>Slamclick Filter</source>
        <translation>Filtre anti-slamclick</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>ARRÊT</translation>
    </message>
    <message>
        <source>Velo Speed Mode</source>
        <translation>Mode Velo rapide</translation>
    </message>
    <message>
        <source>Velo Safe Mode</source>
        <translation>Mode Velo sûr</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 à %2</translation>
    </message>
    <message>
        <source>SPDT:</source>
        <translation>SPDT :</translation>
    </message>
    <message>
        <source>%1 SPDT</source>
        <translation>%1 SPDT</translation>
    </message>
    <message>
        <source>Switch mode of the button</source>
        <translation>Mode de commutation du bouton</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CFixedCPI</name>
    <message>
        <source>FIXED CPI</source>
        <translation>CPI FIXE</translation>
    </message>
    <message>
        <source>X/Y Settings</source>
        <translation>Réglage X/Y</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X :</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>CPI, %1 to %2</source>
        <translation>CPI, %1 à %2</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CKeyboard</name>
    <message>
        <source>KEYBOARD KEY</source>
        <translation>TOUCHE DU CLAVIER</translation>
    </message>
    <message>
        <source>Enter a key:</source>
        <translation>Touche :</translation>
    </message>
    <message>
        <source>SHIFT</source>
        <translation>MAJ</translation>
    </message>
    <message>
        <source>CTRL</source>
        <translation>CTRL</translation>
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
        <translation>La dernière touche enfoncée ou relâchée</translation>
    </message>
    <message>
        <source>hook failed.</source>
        <translation>échec de la capture du clavier.</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CKivStatic</name>
    <message>
        <source>black</source>
        <translation>noir</translation>
    </message>
    <message>
        <source>white</source>
        <translation>blanc</translation>
    </message>
    <message>
        <source>red</source>
        <translation>rouge</translation>
    </message>
    <message>
        <source>green</source>
        <translation>vert</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>bleu</translation>
    </message>
    <message>
        <source>yellow</source>
        <translation>jaune</translation>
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
        <translation>gris</translation>
    </message>
    <message>
        <source>light grey</source>
        <translation>gris clair</translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <translation>%1 sur fond %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CMouseSet</name>
    <message>
        <source>Right Button</source>
        <translation>Bouton droit</translation>
    </message>
    <message>
        <source>Middle Button</source>
        <translation>Bouton central</translation>
    </message>
    <message>
        <source>Forward Button</source>
        <translation>Bouton avant</translation>
    </message>
    <message>
        <source>Back Button</source>
        <translation>Bouton arrière</translation>
    </message>
    <message>
        <source>Wheel Up</source>
        <translation>Molette haut</translation>
    </message>
    <message>
        <source>Wheel Down</source>
        <translation>Molette bas</translation>
    </message>
    <message>
        <source>Left-handed Mode</source>
        <translation>Mode gaucher</translation>
    </message>
    <message>
        <source>MOUSE</source>
        <translation>SOURIS</translation>
    </message>
    <message>
        <source>KEYBOARD KEY</source>
        <translation>TOUCHE DU CLAVIER</translation>
    </message>
    <message>
        <source>CPI</source>
        <translation>CPI</translation>
    </message>
    <message>
        <source>FIXED CPI</source>
        <translation>CPI FIXE</translation>
    </message>
    <message>
        <source>MEDIA</source>
        <translation>MÉDIA</translation>
    </message>
    <message>
        <source>Functions for %1</source>
        <translation>Fonctions pour %1</translation>
    </message>
    <message>
        <source>Left Button</source>
        <translation>Bouton gauche</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>Space or Enter opens the functions to choose from</source>
        <translation>Espace ou Entrée ouvre la liste des fonctions</translation>
    </message>
    <message>
        <source>CPI: %1</source>
        <translation>CPI : %1</translation>
    </message>
    <message>
        <source>X: %1, Y: %2</source>
        <translation>X : %1, Y : %2</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CSensorDlg</name>
    <message>
        <source>Polling Rate</source>
        <translation>Fréquence</translation>
    </message>
    <message>
        <source>Angle Snapping</source>
        <translation>Corr. d&apos;angle</translation>
    </message>
    <message>
        <source>Disable LED on Lift-Off</source>
        <translation>LED éteinte si levée</translation>
    </message>
    <message>
        <source>LOD</source>
        <translation>LOD</translation>
    </message>
    <message>
        <source>CPI Levels</source>
        <translation>Niveaux CPI</translation>
    </message>
    <message>
        <source>X/Y Settings</source>
        <translation>Réglage X/Y</translation>
    </message>
    <message>
        <source>Ripple Control</source>
        <translation>Anti-ondul.</translation>
    </message>
    <message>
        <source>CPI %1</source>
        <translation>CPI %1</translation>
    </message>
    <message>
        <source>Lift-off distance</source>
        <translation>Distance de décollage</translation>
    </message>
    <message>
        <source>Number of CPI levels in use</source>
        <translation>Nombre de niveaux CPI utilisés</translation>
    </message>
    <message>
        <source>Active CPI level; choosing it writes to the mouse at once</source>
        <translation>Niveau CPI actif ; le choisir l&apos;écrit aussitôt dans la souris</translation>
    </message>
    <message>
        <source>%1 colour</source>
        <translation>Couleur de %1</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CSupportDlg</name>
    <message>
        <source>Force Off</source>
        <translation>Forcé désactivé</translation>
    </message>
    <message>
        <source>Light Timer Only</source>
        <translation>Minuterie légère</translation>
    </message>
    <message>
        <source>Medium Timer Only</source>
        <translation>Minuterie moyenne</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
    <message>
        <source>Ripple Control Off</source>
        <translation>Sans anti-ondulation</translation>
    </message>
    <message>
        <source>Ripple Control On</source>
        <translation>Avec anti-ondulation</translation>
    </message>
    <message>
        <source>CPI Downshift Tuning</source>
        <translation>Rétrogradation du CPI</translation>
    </message>
    <message>
        <source>Smoothing Tuning</source>
        <translation>Réglage du lissage</translation>
    </message>
    <message>
        <source>Motion Jitter Filter</source>
        <translation>Filtre anti-tremblement</translation>
    </message>
    <message>
        <source>Motion Sync</source>
        <translation>Synchro mouvement</translation>
    </message>
    <message>
        <source>Force max Sensor fps</source>
        <translation>Forcer les ips max</translation>
    </message>
    <message>
        <source>Sensor Glass Mode</source>
        <translation>Mode verre du capteur</translation>
    </message>
    <message>
        <source>Sensor Angle Tuning</source>
        <translation>Angle du capteur</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 à %2</translation>
    </message>
</context>
<context>
    <name>qm4::ui::CpiLevelEditor</name>
    <message>
        <source>X:</source>
        <translation>X :</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>CPI %1 %2</source>
        <translation>CPI %1 %2</translation>
    </message>
    <message>
        <source>CPI, %1 to %2</source>
        <translation>CPI, %1 à %2</translation>
    </message>
    <message>
        <source>Unticked, X and Y of a level change together</source>
        <translation>Décoché, X et Y d&apos;un niveau changent ensemble</translation>
    </message>
    <message>
        <source>Enter a positive integer.</source>
        <translation>Saisissez un entier positif.</translation>
    </message>
</context>
</TS>
