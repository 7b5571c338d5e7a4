// English texts of the confirmations dialog and its tabs; see ../texts.ts.
export const confirmationsTexts: Readonly<Record<string, string>> = {
  // confirmations: the dialog and marking by hand
  'Potwierdź łączności': 'Confirm contacts',
  Ręcznie: 'By hand',
  'Potwierdzenia: zaznaczone ({0})': 'Confirmations: selected ({0})',
  'Potwierdzenia: karta QSL, eQSL': 'Confirmations: QSL card, eQSL',
  'Potwierdzenia: QRZ.com, eQSL, LoTW, plik QSL': 'Confirmations: QRZ.com, eQSL, LoTW, QSL file',
  'Nasłuch potwierdza karta QSL albo eQSL. LoTW, Logbook QRZ i plik QSL z korvalea potwierdzają tylko łączności dwustronne.':
    'A listening report is confirmed by a QSL card or eQSL. LoTW, the QRZ Logbook and a korvale QSL file confirm two-way contacts only.',
  'Wybrane QSO: {0} — wszystkie w filtrze': 'Selected QSOs: {0} — all in the filter',
  'Wybrane QSO:': 'Selected QSOs:',
  'Co oznaczyć': 'What to mark',
  'Karta przez': 'Card via',
  Biuro: 'Bureau',
  'Karta QSL otrzymana': 'QSL card received',
  'Karta QSL wysłana': 'QSL card sent',
  'LoTW — potwierdzone': 'LoTW — confirmed',
  'eQSL — potwierdzone': 'eQSL — confirmed',
  'Zaznacz, co przyszło — można kilka naraz.': 'Tick what came — several at once is fine.',
  'Zaznaczone łączności już mają {0}.': 'The selected contacts already have {0}.',
  '{0} {1} z tą datą.': '{0} {1} with this date.',
  'Bez zmian: {0} — już mają wszystko, co zaznaczone.': 'Unchanged: {0} — they already have all of it.',
  'Każda dostaje zwykłą poprawkę, widoczną w jej historii i na innych urządzeniach.':
    'Each gets an ordinary correction, seen in its history and on your other devices.',
  'Oznacz {0}': 'Mark {0}',
  'Oznaczono {0}: {1}.': 'Marked {0}: {1}.',

  // confirmations: the service tabs' frame and review lists
  'Nie ma jeszcze konta {0} na tym komputerze.': 'There is no {0} account on this computer yet.',
  'Do sprawdzenia ({0})': 'To check ({0})',
  'Wyślij zaznaczone ({0})': 'Send selected ({0})',
  'Wyślij nowe ({0})': 'Send new ({0})',
  'Pobierz potwierdzenia': 'Fetch confirmations',
  'Niejednoznaczne dopasowania': 'Ambiguous matches',
  'Kilka wpisów lub potwierdzeń konkuruje o tę samą łączność. Niczego nie dopasowano automatycznie. Sprawdź czasy i znaki; po poprawce pobierz ponownie albo oznacz właściwe QSO ręcznie.':
    'Several entries or confirmations compete for the same contact. No automatic match was made. Check the times and calls; fetch again after correcting them or mark the right QSO manually.',
  'Bez pary w dzienniku': 'No match in the log',
  'Zwykle różni się pasmo, emisja albo godzina — albo tej łączności nie ma w tym dzienniku. Jeśli to ta łączność, popraw ją i pobierz jeszcze raz, albo oznacz ją ręcznie (zaznacz w Dzienniku → Potwierdzenia → Ręcznie).':
    'Usually the band, mode or time differs — or this contact is not in this log. If it is this contact, correct it and fetch again, or mark it by hand (select it in Log → Confirmations → By hand).',
  'Sparowane bez /P': 'Paired without /P',
  'Znak w {0} różni się od zapisanego w dzienniku tylko dodatkiem, np. /P. W Twoim dzienniku te łączności są już potwierdzone.':
    'The call in {0} differs from the one in the log only by a suffix such as /P. In your log these contacts are already confirmed.',

  // confirmations: the QRZ logbook tab
  'Wysyłanie do QRZ… QRZ przyjmuje łączności po jednej, to chwilę potrwa.':
    'Sending to QRZ… QRZ takes contacts one at a time, so this takes a while.',
  'Pobieranie z QRZ… Kilka tysięcy łączności to około minuty.': 'Fetching from QRZ… A few thousand contacts take about a minute.',
  'Brak klucza QRZ Logbook dla': 'No QRZ Logbook key for',
  'Dziennik QRZ: {0}': 'QRZ logbook: {0}',
  'sprawdza zaznaczone łączności ze strony, najwyżej 250 naraz — dla całego filtru działa na całym dzienniku.':
    'checks the contacts selected on the page, at most 250 at a time — for a whole filter it works on the whole log.',
  'Najpierw czyta dziennik w QRZ, żeby nie wysłać niczego drugi raz.': 'Reads the QRZ logbook first, so nothing is sent twice.',
  'Ostatnie porównanie, {0}: {1} do sprawdzenia. „Pobierz potwierdzenia” porówna ponownie i pokaże listy.':
    'Last comparison, {0}: {1} to check. “Fetch confirmations” compares again and shows the lists.',
  'W QRZ': 'In QRZ',
  'nowych: {0}': 'new: {0}',
  'w QRZ, czeka na potwierdzenie': 'in QRZ, awaiting confirmation',
  'brak w QRZ': 'not in QRZ',
  'nie udało się': 'failed',
  'Nic do wysłania — QRZ ma wszystkie.': 'Nothing to send — QRZ has them all.',
  'Dodano do dziennika: {0}.': 'Added to the log: {0}.',
  'QRZ podaje {0} łączności, a oddał {1}. Liczby w QRZ bywają opóźnione; przy dużej różnicy pobierz jeszcze raz za jakiś czas.':
    "QRZ reports {0} contacts but returned {1}. QRZ's counts can lag; with a large difference, fetch again later.",
  'Tylko w QRZ': 'Only in QRZ',
  'Tych łączności QRZ ma, a tego dziennika nie.': 'QRZ has these contacts, and this log does not.',
  'Dodaj do dziennika ({0})': 'Add to the log ({0})',
  'Prawie zgodne': 'Nearly matching',
  'Są w QRZ, ale zapisane trochę inaczej — inna minuta, inny zapis emisji albo znaku. Nie pójdą drugi raz; potwierdzenie z QRZ dostaną po wyrównaniu zapisu.':
    'In QRZ, but written slightly differently — another minute, another way of writing the mode or call. They will not go twice; they get QRZ’s confirmation once the records match.',
  'W QRZ bez pary tutaj, blisko Twojej łączności': 'In QRZ with no pair here, close to a contact of yours',
  'Każdy to albo drugi wpis tej samej łączności w QRZ (usuń go na': 'Each is either a second QRZ entry of the same contact (delete it on',
  '), albo osobna łączność, której tu brakuje — np. ten sam aktywator z innego parku.':
    ') or a separate contact missing here — e.g. the same activator from another park.',
  'Dodaj jako osobne: {0} ({1})': 'Add as separate: {0} ({1})',
  'do 5 minut różnicy albo inny zapis emisji': 'up to 5 minutes off, or the mode written another way',
  'ten sam znak z /P lub bez, do 15 minut': 'the same call with or without /P, within 15 minutes',
  'ta sama stacja tego dnia, o innej godzinie': 'the same station that day, at another hour',
  Duplikaty: 'Duplicates',
  'Ta sama łączność zapisana więcej niż raz — tutaj albo w QRZ. Potwierdzenia nie dostanie, dopóki po każdej stronie nie zostanie jeden wpis.':
    'The same contact recorded more than once — here or in QRZ. It gets no confirmation until one entry is left on each side.',
  tutaj: 'here',
  'w QRZ': 'in QRZ',
  'Przenieś nowsze kopie do kosza ({0})': 'Move the later copies to the trash ({0})',
  'Tam, gdzie QRZ ma jeden wpis, a tutaj jest kilka: zostaje najstarszy, nowsze idą do kosza, skąd można je przywrócić.':
    'Where QRZ has one entry and this log several: the oldest stays, the later ones go to the trash, from which they can be restored.',
  'W QRZ tego dnia, o innej godzinie': 'In QRZ that day, at another hour',
  'QRZ ma tę stację tego dnia na tym samym paśmie i emisji, tylko o innej godzinie, i drugiej takiej nie przyjmie. Jeśli to ta sama łączność, popraw godzinę tam, gdzie jest błędna.':
    'QRZ has this station that day on the same band and mode, only at another time, and will not take a second one. If it is the same contact, correct the time where it is wrong.',
  'Brak w QRZ — najbliższy wpis tej stacji w QRZ': 'Not in QRZ — the nearest record of this station in QRZ',
  'Jeśli QRZ odrzuci je jako duplikat, różnica jest tutaj.': 'If QRZ refuses them as duplicates, the difference is here.',
  'Nieczytelne wpisy w QRZ': 'Unreadable QRZ entries',
  'Tych wpisów QRZ program nie umiał przeczytać, więc nie wie, że te łączności są w QRZ.':
    'The program could not read these QRZ entries, so it does not know these contacts are in QRZ.',

  // confirmations: the LoTW and eQSL tabs
  'Nic nowego.': 'Nothing new.',
  'Nowe potwierdzenia': 'New confirmations',
  'już były': 'already there',
  'Z ostatniego pobrania, {0}.': 'From the last download, {0}.',
  'Konto LoTW: {0}': 'LoTW account: {0}',
  'Do LoTW łączności wysyła program TQSL od ARRL, podpisując je Twoim certyfikatem. Nie znaleziono go na tym komputerze — zainstaluj go albo wskaż w Ustawieniach.':
    "Contacts go to LoTW through ARRL's TQSL, which signs them with your certificate. It was not found on this computer — install it or choose it in Settings.",
  'Lokalizacja w TQSL': 'TQSL station location',
  '— nie wysyłaj teraz —': '— not now —',
  'od początku': 'from the start',
  'Jeszcze raz wszystkie potwierdzenia z LoTW — gdy coś mogło umknąć, np. po pobraniu w innym programie.':
    'All LoTW confirmations once more — when something may have been missed, e.g. after fetching in another program.',
  'TQSL podpisuje i wysyła…': 'TQSL is signing and sending…',
  'Nic do wysłania.': 'Nothing to send.',
  '{0}: nie wysłano — {1}': '{0}: not sent — {1}',
  '{0}: wysłano {1}, część LoTW już miał': '{0}: sent {1}, LoTW had some already',
  '{0}: wysłano {1}': '{0}: sent {1}',
  'Pobieranie z LoTW…': 'Fetching from LoTW…',
  'Nieczytelne rekordy z LoTW': 'Unreadable LoTW records',
  'Tych rekordów z odpowiedzi LoTW nie dało się odczytać jako łączności, więc niczego nie potwierdziły. Prześlij autorowi korvalea ich listę.':
    'These records in LoTW’s answer could not be read as contacts, so they confirmed nothing. Send their list to korvale’s author.',
  'Konto eQSL: {0}': 'eQSL account: {0}',
  'Wysyłanie do eQSL…': 'Sending to eQSL…',
  Wysłano: 'Sent',
  'eQSL już miał': 'eQSL had them',
  'inny znak, bez konta eQSL': 'another call, no eQSL account',
  'Pobieranie skrzynki eQSL… Przy wielu kartach to chwila.': 'Fetching the eQSL inbox… With many cards this takes a moment.',
  'Odrzucone przez eQSL': 'Refused by eQSL',

  // confirmations: the QSL file tab
  'Plik QSL działa na łącznościach zaznaczonych na stronie, najwyżej 250 naraz — nie na całym filtrze.':
    'QSL files work on contacts ticked on the page, up to 250 at a time — not on the whole filter.',
  'Wyślij plik korespondentowi': 'Send a file to the other station',
  'Obie strony wymieniają pliki z korvalea. Po wczytaniu odpowiedzi zgodne QSO otrzymają potwierdzenie.':
    'Both sides exchange korvale files. Once the reply is loaded, matching QSOs are confirmed.',
  'Zapisz pliki QSL… ({0})': 'Save QSL files… ({0})',
  'Zapisano {0}. Przekaż każdy plik jego korespondentowi.': 'Saved {0}. Pass each file on to its station.',
  'Zapisz plik QSL…': 'Save QSL file…',
  'Zapisano {0}. Przekaż plik korespondentowi.': 'Saved {0}. Pass the file to the other station.',
  'Żeby zapisać plik QSL dla korespondenta, zaznacz jego łączności w Dzienniku i kliknij Potwierdzenia.':
    'To save a QSL file for a station, tick its contacts in the Log and click Confirmations.',
  'Otrzymany plik': 'Received file',
  'Plik QSL od korespondenta': 'QSL file from the other station',
  'Wczytaj plik QSL…': 'Load QSL file…',
  'Plik potwierdzeń przekracza 2 MiB.': 'The confirmation file exceeds 2 MiB.',
  'Nadawca:': 'Sender:',
  'rozpoznany podpis': 'known signature',
  'nowy podpis': 'new signature',
  'Rozpoznaję nadawcę tego pliku i chcę przyjąć jego potwierdzenia.': 'I recognise the sender of this file and want to accept their confirmations.',
  'Podpis nadawcy': "Sender's signature",
  'Podpis chroni treść pliku. Nie poświadcza prawa do znaku. Przy nowym podpisie sprawdź nadawcę kanałem, którym otrzymałeś plik.':
    "The signature protects the file's content. It does not prove the right to the callsign. For a new signature, check the sender through the channel the file came by.",
  'Brak zgodnego QSO w Twoim dzienniku. Sprawdź znak, czas, pasmo i emisję.': 'No matching QSO in your log. Check the callsign, time, band and mode.',
  'Twój wpis': 'Your entry',
  'Wybierz właściwe QSO…': 'Choose the right QSO…',
  Pomiń: 'Skip',
  'Ten sam wpis wybrano kilka razy. Wybierz go tylko raz.': 'The same entry was chosen more than once. Choose it only once.',
  'Przyjmij potwierdzenia ({0})': 'Accept confirmations ({0})',
  'Potwierdzono QSO: {0}. Jeśli nie wysłałeś jeszcze własnego pliku, zapisz odpowiedź.':
    'QSOs confirmed: {0}. If you have not sent your own file yet, save a reply.',
  'Zapisz plik odpowiedzi…': 'Save reply file…',
  'Zapisz odpowiedź dla {0}…': 'Save reply for {0}…',
  'Przetwarzanie pliku…': 'Processing the file…',
  'Czeka na wysłanie: {0}.': 'Waiting to be sent: {0}.',
  'TQSL nie ma jeszcze lokalizacji stacji. Utwórz ją w TQSL (Station Location) dla swojego znaku z certyfikatem LoTW, a łączności będzie można wysłać.':
    'TQSL has no station location yet. Create one in TQSL (Station Location) for your callsign with its LoTW certificate, and the contacts can be sent.',
  'Bez wybranej lokalizacji w TQSL nie zostanie wysłane: {0}.': 'Not sent, as no TQSL location is chosen for them: {0}.',
  'Bez klucza QRZ Logbook dla swojego znaku nadawanego nie zostanie wysłane: {0}.':
    'Not sent, as no QRZ Logbook key matches their station callsign: {0}.',
  'Czeka na wysłanie: {0}, ale bez klucza QRZ Logbook nic nie zostanie wysłane. Dodaj klucz w Ustawieniach.':
    'Waiting to be sent: {0}, but without a QRZ Logbook key nothing can be sent. Add the key in Settings.',
};
