// English texts of the plurals and units every screen uses, the bridge and the back end's errors; see ../texts.ts.
export const commonTexts: Readonly<Record<string, string>> = {
  // plurals
  'spot|spoty|spotów': 'spot|spots',
  'plik|pliki|plików': 'file|files',
  'plik ADIF|pliki ADIF|plików ADIF': 'ADIF file|ADIF files',
  'korespondent|korespondentów|korespondentów': 'station|stations',
  'wpis|wpisy|wpisów': 'entry|entries',
  'łączność|łączności|łączności': 'contact|contacts',
  'stacja|stacje|stacji': 'station|stations',
  'rekord nie mówi|rekordy nie mówią|rekordów nie mówi': 'record does not say|records do not say',
  'program|programy|programów': 'program|programs',
  'pozycja|pozycje|pozycji': 'entry|entries',
  'łączność dostanie|łączności dostaną|łączności dostanie': 'contact will get|contacts will get',
  'łączności|łączności|łączności': 'contact|contacts',
  'QSO|QSO|QSO': 'QSO|QSOs',

  // units
  '{0} km': '{0} km',

  // bridge
  'Nie ma aktywnego dziennika.': 'There is no active logbook.',
  'Wybierz plik lub folder ponownie w oknie systemowym.': 'Choose the file or folder again in the system dialog.',
  'Ten interfejs działa w aplikacji korvale na komputerze. Przeglądarka nie ma dostępu do dziennika ani do kluczy urządzenia. Wersję deweloperską uruchomisz poleceniem make run.':
    'This interface runs in the korvale desktop application. A browser has no access to the log or to the device keys. Start the development build with make run.',

  // back-end errors shown to the operator
  'Podaj różne nazwy transceiverów, bez przecinka i średnika.': 'Use distinct transceiver names without commas or semicolons.',
  'Podaj różne nazwy anten przy danym radiu, bez przecinka i średnika.': 'Use distinct antenna names for each radio, without commas or semicolons.',
  'Moc radia: wpisz liczbę watów, co najmniej 0.': 'Radio power: enter a number of watts, at least 0.',
  'Wybierz pasma anteny z listy.': 'Choose antenna bands from the list.',
  'Wpisy zmieniły się od podglądu. Przygotuj paczkę ponownie.': 'The entries changed since the preview. Prepare the package again.',
  'W innym oknie przygotowano nową paczkę. Odśwież podgląd.': 'A new package was prepared in another window. Refresh the preview.',
  'Wybierz nowy katalog paczki. Istniejącego katalogu nie nadpisujemy.': 'Choose a new package folder. An existing folder is never overwritten.',
  'Klucz wydawcy nie odpowiada podpisanemu pakietowi.': 'The publisher key does not match the signed package.',
  'Ten komputer został odłączony od wspólnego dziennika. Synchronizacja i zmiany są wyłączone. Zapisana historia pozostaje na komputerze.':
    'This computer has been disconnected from the shared log. Sync and changes are off. The saved history stays on the computer.',
  'Wpis zmienił się na innym urządzeniu lub w innym oknie. Zachowaliśmy formularz. Zamknij go i porównaj aktualne wersje przed ponownym zapisem.':
    'The entry changed on another device or in another window. The form has been kept. Close it and compare the current versions before saving again.',
  'Kluczy tego dziennika nie ma na tym komputerze: jego folder danych przeniesiono tu z innego komputera albo systemowy magazyn kluczy wyczyszczono. Ta kopia nie może niczego zapisać. Dziennik odzyskasz z pakietu odzyskiwania razem z kopią zapasową albo parując ten komputer z komputerem, który ma ten dziennik.\n{0}':
    "This logbook's keys are not on this computer: its data folder was moved here from another computer, or the system keychain was reset. This copy cannot write anything. To get the log back, restore it from the recovery kit together with a backup, or pair this computer with one that has the log.\n{0}",
  'Nie można użyć kluczy urządzenia. Sprawdź systemowy magazyn sekretów. {0}': 'The device keys cannot be used. Check the system keychain. {0}',
  'Ten plik nie jest tekstem UTF-8 — prawdopodobnie zapisano go w kodowaniu narodowym, na przykład Windows-1250. Nie zgadujemy którym, bo zgadnięcie po cichu przepisałoby znaki i notatki. Wyeksportuj go ponownie jako UTF-8.':
    'This file is not UTF-8 text — it was probably saved in a national encoding such as Windows-1252. We do not guess which, because a silent guess would rewrite callsigns and notes. Export it again as UTF-8.',
  'Dziennik nie pomieści tylu łączności.': 'The log cannot hold that many contacts.',
  'Plik ma pole, którego zadeklarowana długość nie sięga następnego pola — ani liczona w bajtach, ani w znakach. Plik jest uszkodzony albo zapisał go program, który liczy długość jeszcze inaczej.\n{0}':
    'The file has a field whose declared length does not reach the next field — counted either in bytes or in characters. The file is damaged, or it was written by a program that counts length yet another way.\n{0}',
  'Plik urywa się w środku znacznika pola („<” bez „>”) — zapewne nie został zapisany do końca albo go ucięto.\n{0}':
    'The file breaks off inside a field tag (a “<” without its “>”) — it was probably not written to the end, or it was cut short.\n{0}',
  'Plik ma znacznik pola bez nazwy. Plik jest uszkodzony.\n{0}': 'The file has a field tag without a name. The file is damaged.\n{0}',
  'Plik ma pole bez czytelnej długości w znaczniku („<NAZWA:długość>”). Plik jest uszkodzony.\n{0}':
    'The file has a field without a readable length in its tag (“<NAME:length>”). The file is damaged.\n{0}',
  'Pole {0}, zadeklarowana długość {1}': 'Field {0}, declared length {1}',
  'Pole {0}': 'Field {0}',
  'rekord {0}, wiersz {1}, kolumna {2}': 'record {0}, line {1}, column {2}',
  'nagłówek, wiersz {0}, kolumna {1}': 'header, line {0}, column {1}',
  'To nie jest plik tekstowy: są w nim bajty zerowe, jak w obrazach, archiwach i tekstach UTF-16. Wybierz plik ADIF lub Cabrillo albo wyeksportuj log ponownie jako UTF-8.':
    'This is not a text file: it holds zero bytes, as pictures, archives and UTF-16 texts do. Choose an ADIF or Cabrillo file, or export the log again as UTF-8.',
  'Nie udało się otworzyć pakietu. Hasło jest nieprawidłowe albo plik został zmieniony od czasu zapisania — nie da się tych dwóch rzeczy odróżnić i celowo tego nie próbujemy.':
    'Could not open the kit. Either the passphrase is wrong or the file was changed after it was saved — the two cannot be told apart, and on purpose we do not try.',
  'Hasło musi mieć co najmniej 12 znaków. Jest jedyną rzeczą chroniącą ten plik.':
    'The passphrase must have at least 12 characters. It is the only thing protecting this file.',
  'Plik o tej nazwie już istnieje. Pakietów nie nadpisujemy: ten, który tam leży, może być jedyną kopią innego klucza.':
    'A file with this name already exists. Kits are never overwritten: the one there may be the only copy of another key.',
  'To urządzenie nie ma klucza administratora kolekcji. Pakiet tworzy replika, która ten log założyła.':
    "This device does not hold the collection's administrator key. The kit is made by the replica that created this log.",
  'Ta deklaracja pochodzi od tożsamości, której jeszcze nie połączyłeś. Dodaj korespondenta powyżej, potwierdzając jego klucz osobnym kanałem, i zaimportuj ponownie.':
    'This claim comes from an identity you have not connected yet. Add the other station above, confirming their key through a separate channel, and import again.',
  'To Twoja własna deklaracja. Zaimportuj deklarację otrzymaną od korespondenta.':
    'This is your own claim. Import the claim you received from the other station.',
  'To jest klucz Twojego logu. Wpisz klucz korespondenta, nie własny.': "This is your own log's key. Enter the other station's key, not yours.",
  'To QSO ma nierozstrzygnięty konflikt. Rozstrzygnij go w zakładce Konflikty, zanim wystawisz deklarację.':
    'This QSO has an unresolved conflict. Resolve it under Conflicts before issuing a claim.',
  'To QSO jest w koszu. Przywróć je, zanim wystawisz deklarację.': 'This QSO is in the trash. Restore it before issuing a claim.',
  'Te dwie deklaracje nie mieszczą się w profilu tolerancji: nie zgadza się pasmo, grupa emisji albo różnica czasu przekracza 120 sekund.':
    'These two claims do not fit the tolerance profile: the band or mode group differs, or the time difference exceeds 120 seconds.',
  'Deklaracje różnią się w polu, którego nie zaznaczyłeś jako świadomie akceptowane.':
    'The claims differ in a field you have not marked as knowingly accepted.',
  'Dziennik jest zajęty innym zapisem, np. importem. Spróbuj ponownie, gdy się skończy.':
    'The logbook is busy with another write, such as an import. Try again once it ends.',
  'Nieprawidłowa częstotliwość.': 'Invalid frequency.',
};
