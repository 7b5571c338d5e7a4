// Back-end failures as the views see them. The back end's fixed English
// fragments are matched here and turned into interface texts.
import { translate } from '../i18n';

export class RequestError extends Error {
  readonly completed: boolean;
  constructor(message: string, completed: boolean) {
    super(message);
    this.name = 'RequestError';
    this.completed = completed;
  }
}

type Test = (message: string) => boolean;
const has =
  (fragment: string): Test =>
  (m) =>
    m.includes(fragment);
const all =
  (...tests: Test[]): Test =>
  (m) =>
    tests.every((t) => t(m));
const any =
  (...tests: Test[]): Test =>
  (m) =>
    tests.some((t) => t(m));

// Where the ADIF reader stopped, in the interface language: the field it
// names with its declared length, and the record, line and column of the
// reader's " (record 2, line 4, column 70)".
export function adifPlace(message: string): string {
  const field = /field (?!specifier )(\S+?):? (?:has|its) /.exec(message);
  const length = /declared length of (\d+)/.exec(message);
  const at = /\((?:record (\d+)|header), line (\d+), column (\d+)\)/.exec(message);
  const parts: string[] = [];
  if (field && length) parts.push(translate('Pole {0}, zadeklarowana długość {1}', { 0: field[1], 1: length[1] }));
  else if (field) parts.push(translate('Pole {0}', { 0: field[1] }));
  if (at)
    parts.push(
      at[1]
        ? translate('rekord {0}, wiersz {1}, kolumna {2}', { 0: at[1], 1: at[2], 2: at[3] })
        : translate('nagłówek, wiersz {0}, kolumna {1}', { 0: at[2], 1: at[3] }),
    );
  return parts.length ? `${parts.join(' — ')}.` : '';
}

// The secure storage's text for keys that are not on this computer.
const MISSING_KEYS = 'identity keys missing from system secure storage';

// What {0} of a text takes: the whole message, or a part of it written out.
type Detail = true | ((message: string) => string);

// [test, Polish interface text, what {0} takes]
export const ERROR_TEXTS: ReadonlyArray<readonly [Test, string, Detail?]> = [
  [has('invalid or duplicate radio name'), 'Podaj różne nazwy transceiverów, bez przecinka i średnika.'],
  [has('invalid or duplicate antenna name'), 'Podaj różne nazwy anten przy danym radiu, bez przecinka i średnika.'],
  [has('invalid radio power'), 'Moc radia: wpisz liczbę watów, co najmniej 0.'],
  [has('invalid antenna band'), 'Wybierz pasma anteny z listy.'],
  [has('export input changed'), 'Wpisy zmieniły się od podglądu. Przygotuj paczkę ponownie.'],
  [has('export preview replaced'), 'W innym oknie przygotowano nową paczkę. Odśwież podgląd.'],
  [has('export needs a new directory'), 'Wybierz nowy katalog paczki. Istniejącego katalogu nie nadpisujemy.'],
  [has('explicit publisher trust'), 'Klucz wydawcy nie odpowiada podpisanemu pakietowi.'],
  [
    has('device revoked'),
    'Ten komputer został odłączony od wspólnego dziennika. Synchronizacja i zmiany są wyłączone. Zapisana historia pozostaje na komputerze.',
  ],
  [
    has('stale or incomplete heads'),
    'Wpis zmienił się na innym urządzeniu lub w innym oknie. Zachowaliśmy formularz. Zamknij go i porównaj aktualne wersje przed ponownym zapisem.',
  ],
  // Checking the keychain cannot bring back keys it never held: the log's
  // own keys are elsewhere, and the text says what gets the log back, with
  // the storage's own words under it.
  [
    has(MISSING_KEYS),
    'Kluczy tego dziennika nie ma na tym komputerze: jego folder danych przeniesiono tu z innego komputera albo systemowy magazyn kluczy wyczyszczono. Ta kopia nie może niczego zapisać. Dziennik odzyskasz z pakietu odzyskiwania razem z kopią zapasową albo parując ten komputer z komputerem, który ma ten dziennik.\n{0}',
    (m) => m.slice(m.indexOf(MISSING_KEYS)),
  ],
  [any(has('secure storage'), has('secure-storage')), 'Nie można użyć kluczy urządzenia. Sprawdź systemowy magazyn sekretów. {0}', true],
  [
    has('not UTF-8'),
    'Ten plik nie jest tekstem UTF-8 — prawdopodobnie zapisano go w kodowaniu narodowym, na przykład Windows-1250. Nie zgadujemy którym, bo zgadnięcie po cichu przepisałoby znaki i notatki. Wyeksportuj go ponownie jako UTF-8.',
  ],
  [has('cannot hold that many events'), 'Dziennik nie pomieści tylu łączności.'],
  // A contact's frequency the back end refuses, said as the work screen says it.
  [has('invalid frequency'), 'Nieprawidłowa częstotliwość.'],
  // Another writer (a large import) holds the logbook longer than a write waits.
  [has('database is locked'), 'Dziennik jest zajęty innym zapisem, np. importem. Spróbuj ponownie, gdy się skończy.'],
  [
    has('does not reach the next field'),
    'Plik ma pole, którego zadeklarowana długość nie sięga następnego pola — ani liczona w bajtach, ani w znakach. Plik jest uszkodzony albo zapisał go program, który liczy długość jeszcze inaczej.\n{0}',
    adifPlace,
  ],
  [
    has('a field specifier is never closed'),
    'Plik urywa się w środku znacznika pola („<” bez „>”) — zapewne nie został zapisany do końca albo go ucięto.\n{0}',
    adifPlace,
  ],
  [has('a field specifier has no name'), 'Plik ma znacznik pola bez nazwy. Plik jest uszkodzony.\n{0}', adifPlace],
  [
    any(has(' has no length'), has(' has an unreadable length')),
    'Plik ma pole bez czytelnej długości w znaczniku („<NAZWA:długość>”). Plik jest uszkodzony.\n{0}',
    adifPlace,
  ],
  [
    has('is not a text file'),
    'To nie jest plik tekstowy: są w nim bajty zerowe, jak w obrazach, archiwach i tekstach UTF-16. Wybierz plik ADIF lub Cabrillo albo wyeksportuj log ponownie jako UTF-8.',
  ],
  [
    has('wrong passphrase'),
    'Nie udało się otworzyć pakietu. Hasło jest nieprawidłowe albo plik został zmieniony od czasu zapisania — nie da się tych dwóch rzeczy odróżnić i celowo tego nie próbujemy.',
  ],
  [all(has('at least'), has('passphrase')), 'Hasło musi mieć co najmniej 12 znaków. Jest jedyną rzeczą chroniącą ten plik.'],
  [
    all(has('already exists'), has('recovery kits')),
    'Plik o tej nazwie już istnieje. Pakietów nie nadpisujemy: ten, który tam leży, może być jedyną kopią innego klucza.',
  ],
  [
    any(has('no authority key'), has('klucza administratora')),
    'To urządzenie nie ma klucza administratora kolekcji. Pakiet tworzy replika, która ten log założyła.',
  ],
  [
    has('claim identity is not linked'),
    'Ta deklaracja pochodzi od tożsamości, której jeszcze nie połączyłeś. Dodaj korespondenta powyżej, potwierdzając jego klucz osobnym kanałem, i zaimportuj ponownie.',
  ],
  [has('claim was issued by this identity'), 'To Twoja własna deklaracja. Zaimportuj deklarację otrzymaną od korespondenta.'],
  [has('cannot link your own identity'), 'To jest klucz Twojego logu. Wpisz klucz korespondenta, nie własny.'],
  [has('QSO has concurrent variants'), 'To QSO ma nierozstrzygnięty konflikt. Rozstrzygnij go w zakładce Konflikty, zanim wystawisz deklarację.'],
  [has('deleted QSO cannot be claimed'), 'To QSO jest w koszu. Przywróć je, zanim wystawisz deklarację.'],
  [
    has('claims do not satisfy the tolerance profile'),
    'Te dwie deklaracje nie mieszczą się w profilu tolerancji: nie zgadza się pasmo, grupa emisji albo różnica czasu przekracza 120 sekund.',
  ],
  [has('claims diverge in fields'), 'Deklaracje różnią się w polu, którego nie zaznaczyłeś jako świadomie akceptowane.'],
];

export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function errorText(error: unknown): string {
  const message = errorMessage(error);
  for (const [test, text, detail] of ERROR_TEXTS) {
    if (!test(message)) continue;
    if (!detail) return translate(text);
    return translate(text, { 0: detail === true ? message : detail(message) }).trimEnd();
  }
  return message;
}
