// English interface texts, keyed by the exact Polish source text. Plural
// entries are keyed by the three Polish forms joined by "|" and hold the
// English singular and plural joined by "|". Each view adds its own texts.
export const interfaceTexts: Readonly<Record<string, string>> = {
  // plurals
  'spot|spoty|spotów': 'spot|spots',
  'plik|pliki|plików': 'file|files',
  'korespondent|korespondentów|korespondentów': 'station|stations',
  'wpis|wpisy|wpisów': 'entry|entries',
  'łączność|łączności|łączności': 'contact|contacts',
  'stacja|stacje|stacji': 'station|stations',
  'rekord nie mówi|rekordy nie mówią|rekordów nie mówi': 'record does not say|records do not say',
  'program|programy|programów': 'program|programs',
  'pozycja|pozycje|pozycji': 'entry|entries',
  'łączność dostanie|łączności dostaną|łączności dostanie': 'contact will get|contacts will get',
  'łączności|łącznościom|łącznościom': 'contact|contacts',
  'łączności|łączności|łączności': 'contact|contacts',

  // units
  '{0} km': '{0} km',

  // bridge
  'Nie ma aktywnego dziennika.': 'There is no active logbook.',
  'Wybierz plik lub folder ponownie w oknie systemowym.': 'Choose the file or folder again in the system dialog.',
  'Ten interfejs działa w aplikacji korvale na komputerze. Przeglądarka nie ma dostępu do logu ani do kluczy urządzenia. Wersję deweloperską uruchomisz poleceniem make run.':
    'This interface runs in the korvale desktop application. A browser has no access to the log or to the device keys. Start the development build with make run.',

  // back-end errors shown to the operator
  'Podaj różne nazwy transceiverów, bez przecinka i średnika.': 'Use distinct transceiver names without commas or semicolons.',
  'Podaj różne nazwy anten przy danym radiu, bez przecinka i średnika.':
    'Use distinct antenna names for each radio, without commas or semicolons.',
  'Moc radia: wpisz liczbę watów, co najmniej 0.': 'Radio power: enter a number of watts, at least 0.',
  'Wybierz pasma anteny z listy.': 'Choose antenna bands from the list.',
  'Wpisy zmieniły się od podglądu. Przygotuj paczkę ponownie.': 'The entries changed since the preview. Prepare the package again.',
  'W innym oknie przygotowano nową paczkę. Odśwież podgląd.': 'A new package was prepared in another window. Refresh the preview.',
  'Wybierz nowy katalog paczki. Istniejącego katalogu nie nadpisujemy.':
    'Choose a new package folder. An existing folder is never overwritten.',
  'Klucz wydawcy nie odpowiada podpisanemu pakietowi.': 'The publisher key does not match the signed package.',
  'Ten komputer został odłączony od wspólnego dziennika. Synchronizacja i zmiany są wyłączone. Zapisana historia pozostaje na komputerze.':
    'This computer has been disconnected from the shared log. Sync and changes are off. The saved history stays on the computer.',
  'Wpis zmienił się na innym urządzeniu lub w innym oknie. Zachowaliśmy formularz. Zamknij go i porównaj aktualne wersje przed ponownym zapisem.':
    'The entry changed on another device or in another window. The form has been kept. Close it and compare the current versions before saving again.',
  'Nie można użyć kluczy urządzenia. Sprawdź systemowy magazyn sekretów. {0}':
    'The device keys cannot be used. Check the system keychain. {0}',
  'Ten plik nie jest tekstem UTF-8 — prawdopodobnie zapisano go w kodowaniu narodowym, na przykład Windows-1250. Nie zgadujemy którym, bo zgadnięcie po cichu przepisałoby znaki i notatki. Wyeksportuj go ponownie jako UTF-8.':
    'This file is not UTF-8 text — it was probably saved in a national encoding such as Windows-1252. We do not guess which, because a silent guess would rewrite callsigns and notes. Export it again as UTF-8.',
  'Dziennik nie pomieści tylu łączności.': 'The log cannot hold that many contacts.',
  'Plik ma pole, którego zadeklarowana długość nie sięga następnego pola — ani liczona w bajtach, ani w znakach. Plik jest uszkodzony albo zapisał go program, który liczy długość jeszcze inaczej.':
    'The file has a field whose declared length does not reach the next field — counted either in bytes or in characters. The file is damaged, or it was written by a program that counts length yet another way.',
  'Nie udało się otworzyć pakietu. Hasło jest nieprawidłowe albo plik został zmieniony od czasu zapisania — nie da się tych dwóch rzeczy odróżnić i celowo tego nie próbujemy.':
    'Could not open the kit. Either the passphrase is wrong or the file was changed after it was saved — the two cannot be told apart, and on purpose we do not try.',
  'Hasło musi mieć co najmniej 12 znaków. Jest jedyną rzeczą chroniącą ten plik.':
    'The passphrase must have at least 12 characters. It is the only thing protecting this file.',
  'Plik o tej nazwie już istnieje. Pakietów nie nadpisujemy: ten, który tam leży, może być jedyną kopią innego klucza.':
    'A file with this name already exists. Kits are never overwritten: the one there may be the only copy of another key.',
  'To urządzenie nie ma klucza administratora kolekcji. Pakiet tworzy replika, która ten log założyła.':
    'This device does not hold the collection\'s administrator key. The kit is made by the replica that created this log.',
  'Ta deklaracja pochodzi od tożsamości, której jeszcze nie połączyłeś. Dodaj korespondenta powyżej, potwierdzając jego klucz osobnym kanałem, i zaimportuj ponownie.':
    'This claim comes from an identity you have not connected yet. Add the other station above, confirming their key through a separate channel, and import again.',
  'To Twoja własna deklaracja. Zaimportuj deklarację otrzymaną od korespondenta.':
    'This is your own claim. Import the claim you received from the other station.',
  'To jest klucz Twojego logu. Wpisz klucz korespondenta, nie własny.': 'This is your own log\'s key. Enter the other station\'s key, not yours.',
  'To QSO ma nierozstrzygnięty konflikt. Rozstrzygnij go w zakładce Konflikty, zanim wystawisz deklarację.':
    'This QSO has an unresolved conflict. Resolve it under Conflicts before issuing a claim.',
  'To QSO jest w koszu. Przywróć je, zanim wystawisz deklarację.': 'This QSO is in the trash. Restore it before issuing a claim.',
  'Te dwie deklaracje nie mieszczą się w profilu tolerancji: nie zgadza się pasmo, grupa emisji albo różnica czasu przekracza 120 sekund.':
    'These two claims do not fit the tolerance profile: the band or mode group differs, or the time difference exceeds 120 seconds.',
  'Deklaracje różnią się w polu, którego nie zaznaczyłeś jako świadomie akceptowane.':
    'The claims differ in a field you have not marked as knowingly accepted.',

  // start screen
  'Twój log, Twoje urządzenia': 'Your log, your devices',
  'Dziennik pojawi się tutaj.': 'The log will appear here.',
  'Język': 'Language',
  'Motyw': 'Theme',
  'Automatycznie': 'Automatic',
  'Jasny': 'Light',
  'Ciemny': 'Dark',
  'Jak w systemie': 'As the system',
  'Połączenie z aplikacją': 'Connection to the application',
  'Aplikacja korvale': 'The korvale application',
  'Przeglądarka bez aplikacji': 'Browser without the application',
  'Zmiany: {0}': 'Changes: {0}',

  // application shell, navigation, notices, welcome and logbooks
  'Nie działają powiadomienia o zmianach. {0}': 'Change notifications are not working. {0}',
  'Operacja jest już w toku.': 'The operation is already in progress.',
  'Operacja wykonana, ale nie udało się odświeżyć widoku. {0}': 'Done, but the view could not be refreshed. {0}',
  'Przejdź': 'Go to',
  'Kosz': 'Trash',
  'Profil pracy': 'Work profile',
  '＋ Dodaj profil': '＋ Add profile',
  'Synchronizuj teraz': 'Synchronise now',
  'Potwierdzenia': 'Confirmations',
  'O korvalecie': 'About korvale',
  'Otwieranie lokalnego logu…': 'Opening the local log…',
  'Połącz to urządzenie ze swoim logiem': 'Connect this device to your log',
  'Otwórz zakładkę Urządzenia, wybierz komputer z dziennikiem i wpisz jego kod parowania.':
    'Open Devices, choose the computer that has the log and enter its pairing code.',
  'Przejdź do parowania': 'Go to pairing',
  'Sprawdź ponownie': 'Check again',
  'Zamknij komunikat o błędzie': 'Close error message',
  'Zamknij komunikat': 'Close message',
  'Nie udało się wykonać operacji': 'The operation failed',
  '← Dziennik': '← Log',
  'dziennik krótkofalarski': 'amateur radio logbook',
  'Zamknij okno': 'Close window',
  'Odłączone': 'Disconnected',
  'To urządzenie': 'This device',
  '{0} do przesłania': '{0} to send',
  'Aktualne': 'Up to date',
  'Czeka': 'Waiting',
  'dziś {0}': 'today {0}',
  'wczoraj': 'yesterday',
  '{0} dni temu': '{0} days ago',
  'Ostatnia synchronizacja: {0}': 'Last synchronised: {0}',
  'Jeszcze nie zsynchronizowane': 'Not synchronised yet',
  'Praca': 'Operating',
  'Dziennik': 'Log',
  'Do decyzji': 'Decisions',
  'Urządzenia': 'Devices',
  'Paczki eksportowe': 'Export packages',
  'Programy': 'Programs',
  'Spoty': 'Spots',
  'Ustawienia': 'Settings',
  'Przeglądaj, poprawiaj i potwierdzaj łączności; importuj i eksportuj ADIF.':
    'Browse, correct and confirm contacts; import and export ADIF.',
  'Usunięcie jest synchronizowane. Przywrócenie jest Twoją decyzją.':
    'Deletion is synchronised. Restoring is your decision.',
  'Potwierdzenia do sprawdzenia i równoległe zmiany — to, co czeka na Twoją decyzję.':
    'Confirmations to check and parallel changes — what waits for your decision.',
  'Komputery z tym dziennikiem i to, co już do nich dotarło.':
    'Computers with this log and what has already reached them.',
  'Pliki według zasad programu, sprawdzone przed zapisem. Zwykły eksport ADIF jest w Dzienniku.':
    'Files built to a program\'s rules, checked before saving. The plain ADIF export is in the Log.',
  'Kto jest w eterze z parków i obszarów programów tego dziennika.':
    'Who is on the air from the parks and areas of this log\'s programs.',
  'Konta, sieć i dane tego komputera.': 'Accounts, network and this computer\'s data.',
  'Nowoczesny logbook krótkofalarski, który należy do Ciebie.': 'A modern amateur radio logbook that belongs to you.',
  'Na Twoich urządzeniach': 'On your devices',
  'Dziennik jest zapisany lokalnie, nie w cudzej chmurze.': 'The log is stored locally, not in someone else\'s cloud.',
  'Bez konta': 'No account',
  'Komputery łączą się ze sobą bezpośrednio.': 'Computers connect to each other directly.',
  'Strona korvale': 'The korvale web site',
  'Napisz do nas': 'Write to us',
  'Wersja': 'Version',
  '· dostępna {0}': '· {0} available',
  '· testowa': '· test build',
  'Zrobione przez krótkofalowców dla krótkofalowców.': 'Made by radio amateurs for radio amateurs.',
  'Polecenia': 'Commands',
  'Wpisz, co zrobić…': 'Type what to do…',
  'Nic takiego.': 'Nothing like that.',
  '{0} czeka': '{0} waiting',
  'Główna nawigacja': 'Main navigation',
  'Urządzenie odłączone': 'Device disconnected',
  'Synchronizowanie…': 'Synchronising…',
  'Zapis na tym komputerze': 'Saved on this computer',
  'Synchronizacja wyłączona': 'Sync off',
  'Wszystkie urządzenia aktualne': 'All devices up to date',
  'Aktualne: {0} z {1}': 'Up to date: {0} of {1}',
  'Synchronizacja: {0}': 'Sync: {0}',
  'Synchronizacja': 'Sync',
  'Zastąpione': 'Replaced',
  'Stara pozycja — odłącz ją w Urządzeniach': 'Old entry — disconnect it under Devices',
  'nie odpowiada': 'not answering',
  'Synchronizuj automatycznie': 'Synchronise automatically',
  'Zmiany wysyłane same, gdy urządzenie jest osiągalne': 'Changes go out by themselves when a device is reachable',
  'Sieć lokalna': 'Local network',
  'Wi-Fi lub kabel, w tej samej sieci': 'Wi-Fi or cable, on the same network',
  'Internet': 'Internet',
  'Z dowolnego miejsca, szyfrowane': 'From anywhere, encrypted',
  'Urządzenia i parowanie': 'Devices and pairing',
  'Ustawienia sieci': 'Network settings',
  '{0}: {1} do wysłania': '{0}: {1} to send',
  '{0} zsynchronizowane': '{0} in sync',
  'Pasek stanu': 'Status bar',
  'polecenia': 'commands',
  'widoki': 'views',
  'profil': 'profile',
  'ustawienia': 'settings',
  'Kopia zapasowa': 'Backup',
  'Co nowego': 'What\'s new',
  'Nowe wersje': 'New versions',
  'Nowa wersja {0}': 'New version {0}',
  'Dziennik: {0}': 'Log: {0}',
  'Dziennik nasłuchowy': 'Listener log',
  'Dzienniki na tym komputerze': 'Logs on this computer',
  'otwarty': 'open',
  'Dziennik nieczytelny': 'Unreadable log',
  'Otwórz': 'Open',
  'Usuń dziennik {0}…': 'Remove log {0}…',
  'Najpierw zapisz albo wyczyść wpis na ekranie Praca i zamknij edycję łączności lub profilu — przejście do innego dziennika by je porzuciło.':
    'First save or clear the entry on the Operate screen and close any contact or profile you are editing — moving to another logbook would drop them.',
  'Zmień nazwę': 'Rename',
  'Dodaj dziennik…': 'Add a log…',
  'Każdy dziennik ma własne urządzenia i synchronizację. Nic nie przechodzi między nimi.':
    'Each log has its own devices and synchronisation. Nothing passes between them.',
  'Masz jeden dziennik. Kolejny zakłada się wtedy, gdy dane należą do kogoś innego — na przykład dla stacji klubowej.':
    'You have one log. Another one is created when the data belongs to someone else — a club station, for example.',
  'Nazwa dziennika': 'Log name',
  'Zmieni się na wszystkich urządzeniach tego dziennika.': 'It changes on every device of this log.',
  'Anuluj': 'Cancel',
  'Zapisz': 'Save',
  'Usunięcie z tego komputera': 'Removing from this computer',
  'Sprawdzanie…': 'Checking…',
  'Wpisz nazwę dziennika, aby potwierdzić': 'Type the log’s name to confirm',
  'Usuń z tego komputera': 'Remove from this computer',
  '{0} QSO, klucze i ustawienia tego dziennika znikną z tego komputera.':
    '{0} QSOs, the keys and the settings of this log will be gone from this computer.',
  'To jedyne urządzenie tego dziennika: łączności przepadną bezpowrotnie. Jeśli chcesz je zachować, najpierw otwórz ten dziennik i wyeksportuj ADIF.':
    'This is the only device of this log: the contacts will be lost for good. To keep them, open this log and export ADIF first.',
  'Dziennik zostaje na innych urządzeniach ({0}).': 'The log stays on its other devices ({0}).',
  'Żadne inne urządzenie nie potwierdziło, że ma wszystko — część łączności może istnieć tylko tutaj. Najpierw otwórz ten dziennik i go zsynchronizuj.':
    'No other device has confirmed it holds everything — some contacts may exist only here. Open this log and synchronise it first.',
  'Ten komputer wpuszcza nowe urządzenia do tego dziennika. Po usunięciu zrobi to tylko komputer odtworzony z pakietu odzyskiwania.':
    'This computer admits new devices to this log. Once it is removed, only a computer restored from the recovery kit can.',
  'Kolejny dziennik na tym komputerze.': 'Another log on this computer.',
  'Ma własne urządzenia i synchronizację; Twoje dotychczasowe dzienniki zostają, jak są. Jeśli się rozmyślisz, wróć — ten nowy zniknie.':
    'It has its own devices and synchronisation; your other logs stay as they are. If you change your mind, go back — this new one disappears.',
  '← Wróć do: {0}': '← Back to: {0}',
  'Potwierdzenia do sprawdzenia': 'Confirmations to check',
  '{0} do sprawdzenia': '{0} to check',
  'z porównania {0}': 'from the comparison of {0}',
  'z pobrania {0}': 'from the download of {0}',
  'Otwórz {0} →': 'Open {0} →',
  'Treść zapisanego wpisu': 'Text of the stored entry',
  'Niezapisana łączność jest nieczytelna': 'An unsaved contact cannot be read',
  'Szkic wpisu jest nieczytelny': 'The entry draft cannot be read',
  'To może być łączność, która nie trafiła jeszcze do dziennika. Skopiuj jej treść, zanim ją odrzucisz.':
    'This may be a contact that has not reached the log yet. Copy its text before you discard it.',
  'Szkic wpisu z ekranu Praca nie daje się odczytać. Skopiuj jego treść, jeśli jest Ci potrzebna.':
    'The entry draft of the Operating screen cannot be read. Copy its text if you need it.',
  'Kopiuj treść': 'Copy the text',
  'Odrzuć wpis…': 'Discard the entry…',
  'Skopiowano.': 'Copied.',
  'Nie udało się skopiować — zaznacz treść powyżej i skopiuj ją sam.':
    'Could not copy — select the text above and copy it yourself.',
  'Odrzucenie wpisu': 'Discarding the entry',
  'Wpis zniknie z tego komputera na zawsze. Tego nie da się cofnąć.':
    'The entry will be gone from this computer for good. This cannot be undone.',
  'Odrzuć na zawsze': 'Discard for good',
  'Tego ekranu nie udało się wyświetlić': 'This screen could not be shown',
  'Dziennik i łączności są bezpieczne — to błąd wyświetlania. Jeśli pojawił się po zmianie widoku tabeli, przywróć widok domyślny.':
    'Your log and contacts are safe — this is a display error. If it appeared after changing the table view, restore the default view.',
  'Spróbuj ponownie': 'Try again',
  'Przywróć domyślny widok tabeli': 'Restore the default table view',
  'Sprawdź korvale — bezpłatny dziennik krótkofalarski.': 'Try korvale — a free amateur radio logbook.',
  'Wesprzyj': 'Support',
  'Kopiuje wiadomość z linkiem do strony korvale.': 'Copies a message with a link to the korvale web site.',
  'Poleć': 'Recommend',
  'Skopiowano wiadomość z linkiem.': 'Message and link copied.',
  'Wiadomość z linkiem do korvale': 'Message with the korvale link',
  'Przywrócono.': 'Restored.',
  'Cofnij': 'Undo',
  'Zamknij': 'Close',
  'Ten widok nie jest jeszcze dostępny w tej wersji.': 'This view is not available in this version yet.',
  'Komputer z Windows': 'Windows computer',
  'Komputer z Linuksem': 'Linux computer',
  'Mój komputer': 'My computer',
  'Zakładam dziennik': 'I am starting a log',
  'Ten komputer będzie jego pierwszym.': 'This computer will be its first.',
  'Pierwszy komputer z korvalem.': 'The first computer with korvale.',
  'Dołączam ten komputer': 'I am adding this computer',
  'Dziennik jest już prowadzony na innym komputerze, np. klubowym.':
    'The log is already kept on another computer, a club one for example.',
  'Dziennik mam już na innym komputerze.': 'My log is already on another computer.',
  'Odzyskuję dziennik': 'I am recovering a log',
  'Mam pakiet odzyskiwania i jego hasło.': 'I have a recovery kit and its passphrase.',
  'Osobisty': 'Personal',
  'Od czego zaczynasz': 'How are you starting',
  'Kolejny dziennik': 'Another log',
  'Witaj w korvalecie': 'Welcome to korvale',
  'Na przykład stacji klubowej albo znaku okolicznościowego.':
    'A club station’s, for example, or a special event callsign’s.',
  'Twój dziennik łączności — na Twoich komputerach, bez konta w chmurze.':
    'Your station log — on your computers, with no cloud account.',
  'np. Klub SP5KAB': 'e.g. Club SP5KAB',
  'Widoczna na wszystkich urządzeniach tego dziennika.': 'Shown on every device of this log.',
  'Na przykład Twój znak. Widoczna na wszystkich Twoich komputerach.':
    'Your callsign, for example. Visible on all your computers.',
  'Nazwa tego komputera': 'This computer\'s name',
  'np. Laptop terenowy': 'e.g. Field laptop',
  'Po niej rozpoznasz go na liście urządzeń i przy parowaniu.':
    'You will recognise it by this name in the device list and when pairing.',
  'Dziennik nasłuchowca (SWL)': 'Listener\'s logbook (SWL)',
  'Zapisuje stacje usłyszane, a nie przeprowadzone łączności, pod Twoim numerem nasłuchowca (np. SP-0001-WA). Rodzaju dziennika nie zmienisz później.':
    'It records stations heard rather than contacts made, under your listener number (e.g. SP-0001-WA). The kind of logbook cannot be changed later.',
  'Co powstanie': 'What will be created',
  '— z nazwą i łącznościami — przyjdzie z komputera, z którym go sparujesz kodem.':
    '— with its name and contacts — will come from the computer you pair with using a code.',
  'Dziennik z Twoim kluczem.': 'A log with your key.',
  'Nim potwierdzasz swoje łączności innym krótkofalowcom. Zabezpiecz go pakietem odzyskiwania w Ustawieniach.':
    'It confirms your contacts to other operators. Protect it with a recovery kit in Settings.',
  'Klucz tego komputera.': 'This computer\'s key.',
  'Zostaje tylko na nim, w systemowym magazynie kluczy.': 'It stays on this computer only, in the system keychain.',
  'Tworzenie kluczy…': 'Creating keys…',
  'Przygotuj do parowania': 'Get ready to pair',
  'Załóż dziennik': 'Create log',
};
