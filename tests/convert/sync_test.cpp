// peoplex-convert sync on a vCard folder of its own: the first pairing, a card kept byte for byte
// beyond what the four fields take, fields cut on the way in never written
// back, a sync with nothing to do writing nothing, the 300 limit and the lock. The rules' cases
// on values are in sync_plan_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "convert/model/table_contacts.h"
#include "platform/files/file_lock.h"
#include "tests/convert/sync_support.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace sync_test;

// The name's stem is also the UID the card carries: the export test at the end looks for
// UID:phone-0001 and for a file phone-0001.vcf.
const std::string kPhoneCardFile = "phone-0001.vcf";

// Read afresh from the data folder at each call, so tests can compare a synced card with bytes
// that no sync has touched.
std::string PhoneCard() {
  return TextOf(std::string(PEOPLEX_CONVERT_DATA_DIR) + "/phone-card-photo-emails-note-two-numbers.vcf");
}

// The phone's card's fields as Peoplex takes them: its number is too long with its spaces.
const Row kAda = {"Lovelace Ada", "London", "12 St James's Square", "+442079460001"};
// At 11 characters the number fits the 15 a telephone may have, so it crosses both ways unchanged.
// Babbage also sorts before Lovelace, the order the expected rows need because RowsOf and
// CardRowsOf sort.
const Row kBabbage = {"Babbage Charles", "London", "1 Dorset Street", "+44 20 0000"};

// In the current folder: Babbage's record and the phone's card of Ada, synced once.
bool FirstSyncOfAdaAndBabbage() {
  // The folder has to exist before PutText, since an ofstream creates no folders and PutText
  // reports no failure.
  mkdir("cards", 0700);
  WriteRows("peoplex.dat", {kBabbage});
  PutText("cards/" + kPhoneCardFile, PhoneCard());
  // Returned rather than asserted, because the ASSERT macros work only in functions returning
  // void; callers wrap the call in ASSERT_TRUE. On success the data file, the card folder and
  // .peoplex.sync agree on two contacts.
  return SyncCommand("peoplex.dat", "cards").exit_status == 0;
}

// Three contacts cover the three starting positions: Babbage is only in the data file, Ada only in
// the folder, and Novak in both with equal fields.
TEST(Sync, TheFirstSyncPairsEqualContactsAndCarriesTheRestEachWay) {
  ScratchFolder folder;
  mkdir("cards", 0700);
  const Row novak = {"Novak Ana", "Ljubljana", "Trubarjeva 1", "01 234"};
  WriteRows("peoplex.dat", {kBabbage, novak});
  PutText("cards/" + kPhoneCardFile, PhoneCard());
  // Novak's card says what her record says.
  PutText("cards/novak.vcf",
          "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:novak\r\nN:Novak;Ana;;;\r\nFN:Ana Novak\r\n"
          "ADR:;;Trubarjeva 1;Ljubljana;;;\r\nTEL:01 234\r\nEND:VCARD\r\n");
  const std::string novak_card = TextOf("cards/novak.vcf");

  const ChildRun run = SyncCommand("peoplex.dat", "cards");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(RowsOf("peoplex.dat"), (std::vector<Row>{kBabbage, kAda, novak}));
  EXPECT_EQ(CardRowsOf("cards"), (std::vector<Row>{kBabbage, kAda, novak}));
  EXPECT_EQ(TextOf("cards/novak.vcf"), novak_card) << "a paired card is not rewritten";
  EXPECT_EQ(TextOf("cards/" + kPhoneCardFile), PhoneCard()) << "a card taken in is not rewritten";
  // The name of a card made for a contact follows from its four fields, so the test can work it
  // out instead of searching the folder.
  const std::string babbage_file =
      DerivedUid({"Babbage Charles", "London", "1 Dorset Street", "+44 20 0000"}) + ".vcf";
  const std::string babbage_card = TextOf("cards/" + babbage_file);
  // Dropping the four characters of ".vcf" leaves the stem, which must be the UID inside the card
  // as well.
  EXPECT_NE(babbage_card.find("\r\nUID:" + babbage_file.substr(0, babbage_file.size() - 4) + "\r\n"),
            std::string::npos)
      << babbage_card;
  // Ada is the one added to Peoplex and Babbage the one added to the cards; Novak, paired, counts
  // on neither side.
  EXPECT_NE(run.out.find("Peoplex: 1 added. Cards: 1 added."), std::string::npos) << run.out;
  // The state names the card's file and its own UID, then the fields, separated by tabs. The space
  // in the name is escaped as %20.
  EXPECT_NE(TextOf(".peoplex.sync").find("card\tnovak.vcf\tnovak\tNovak%20Ana\t"), std::string::npos)
      << TextOf(".peoplex.sync");
}

// The card Peoplex changed, with the lines the change touched put back as they were.
std::string WithLinesOf(const std::string& changed, const std::string& original,
                        const std::vector<std::string>& prefixes) {
  // Gives the offset and length of a whole line, its closing line break included. The search takes
  // in the line break before the prefix, so that "N:" cannot match inside another line; each
  // prefix must therefore start a line other than the first, in both texts.
  auto line_starting = [](const std::string& text, const std::string& prefix) {
    const size_t start = text.find("\r\n" + prefix) + 2;
    // A line break followed by a space is a fold, so the end moves on until the next line starts
    // with something else. After the last line, text[end + 2] is the string's terminating null,
    // which ends the loop.
    size_t end = text.find("\r\n", start);
    while (text[end + 2] == ' ') end = text.find("\r\n", end + 2);
    return std::pair{start, end + 2 - start};
  };
  std::string text = changed;
  for (const std::string& prefix : prefixes) {
    // Looked up again for each prefix, because the replacement before it may have changed the
    // length of the text and moved the later lines.
    const auto [at, size] = line_starting(text, prefix);
    const auto [original_at, original_size] = line_starting(original, prefix);
    text.replace(at, size, original.substr(original_at, original_size));
  }
  return text;
}

// Each case takes the phone's card in, changes the contact in the data file and syncs again. The
// card is then checked from two sides: with the touched lines put back it must equal the original
// byte for byte, and the touched lines must read as the case says.
TEST(Sync, ACardPeoplexChangesKeepsEveryLineTheFourFieldsDoNotComeFrom) {
  struct Case {
    const char* what;
    // The contact as edited in Peoplex between the two syncs; the rewritten card must also map
    // back to exactly this row.
    Row now;
    std::vector<std::string> changed_lines;  // the starts of the lines that change
    std::vector<std::string> new_lines;      // as the card then holds them
  };
  // The two name cases differ in what becomes of the additional name. "Lovelace Ada Augusta"
  // brings Augusta in from Peoplex, so she moves into the given names and the part after them
  // empties; "King Ada" does not mention her, so that part keeps Augusta. In the address cases the
  // flat, the label and the country stay.
  const Case cases[] = {
      {"number",
       With(kAda, &Row::tel, "+44 1225 000"),
       {"TEL;TYPE=CELL,pref:", "REV:"},
       {"TEL;TYPE=CELL,pref:+44 1225 000\r\n"}},
      {"address",
       With(With(kAda, &Row::address, "1 Royal Crescent"), &Row::city, "Bath"),
       {"item2.ADR;", "REV:"},
       {"item2.ADR;TYPE=HOME;LABEL=\"12 St James's Sq\\nLondon\":;Flat 3;1 Royal Crescent;Bath;;;UK\r\n"}},
      // The old postcode and region belong to the old city; the country stays.
      {"city",
       With(kAda, &Row::city, "Kazan"),
       {"item2.ADR;", "REV:"},
       {"item2.ADR;TYPE=HOME;LABEL=\"12 St James's Sq\\nLondon\":;Flat 3;12 St James's "
        "Square;Kazan;;;UK\r\n"}},
      {"name",
       With(kAda, &Row::name, "Lovelace Ada Augusta"),
       {"N:", "FN:", "REV:"},
       {"N:Lovelace;Ada Augusta;;Lady;\r\n", "FN:Lady Ada Augusta Lovelace\r\n"}},
      // Found by its street and city, which did not change.
      {"name and number",
       With(With(kAda, &Row::name, "King Ada"), &Row::tel, "+44 1225 1"),
       {"N:", "FN:", "TEL;TYPE=CELL,pref:", "REV:"},
       {"N:King;Ada;Augusta;Lady;\r\n", "FN:Lady Ada King\r\n", "TEL;TYPE=CELL,pref:+44 1225 1\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    mkdir("cards", 0700);
    PutText("cards/" + kPhoneCardFile, PhoneCard());
    // There is no data file yet, so this sync makes one holding Ada alone and records her fields.
    // That record is what lets the next sync see the new row as an edit made in Peoplex.
    ASSERT_EQ(SyncCommand("peoplex.dat", "cards").exit_status, 0);
    WriteRows("peoplex.dat", {c.now});
    const ChildRun run = SyncCommand("peoplex.dat", "cards");
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string card = TextOf("cards/" + kPhoneCardFile);
    // Fails if a line not named in changed_lines was altered, added, dropped or moved.
    EXPECT_EQ(WithLinesOf(card, PhoneCard(), c.changed_lines), PhoneCard()) << card;
    // A long line such as the ADR one may be written folded, so the folds are taken out before
    // whole lines are looked for. Each pass erases the three characters of one fold, which
    // shortens the text until none is left.
    std::string unfolded = card;
    for (size_t fold = unfolded.find("\r\n "); fold != std::string::npos; fold = unfolded.find("\r\n "))
      unfolded.erase(fold, 3);
    // The line break before the text and the one that ends it make this a match of the whole line,
    // not of its beginning.
    for (const std::string& line : c.new_lines)
      EXPECT_NE(unfolded.find("\r\n" + line), std::string::npos) << card;
    EXPECT_EQ(card.find("REV:2026-01-02"), std::string::npos) << "REV is bumped";
    EXPECT_EQ(RowOf(ReadCard(card).fields), c.now);
  }
}

// Two kinds of loss meet in one card: letters replaced by plain ones, and a number cut short.
// Peoplex then holds values that differ from the card's, and that difference alone must not count
// as an edit on either side.
TEST(Sync, AFieldCutOrTransliteratedOnTheWayInIsNeverWrittenBack) {
  ScratchFolder folder;
  mkdir("cards", 0700);
  // Twenty characters of number even without its spaces, a letter code page 437 lacks.
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:long\r\nN:Đorđević;Ana;;;\r\nFN:Ana Đorđević\r\n"
      "ADR:;;Knez Mihailova 1;Beograd;;;\r\nTEL:+381 11 1234 5678 9012 34\r\nEND:VCARD\r\n";
  PutText("cards/long.vcf", card);
  const ChildRun first = SyncCommand("peoplex.dat", "cards");
  ASSERT_EQ(first.exit_status, 0) << first.err;
  // Without its spaces the number is a plus and 19 digits, 20 characters; the first 15 are
  // "+38111123456789". The name arrives as "Dordevic Ana", family name first.
  EXPECT_EQ(RowsOf("peoplex.dat"),
            (std::vector<Row>{{"Dordevic Ana", "Beograd", "Knez Mihailova 1", "+38111123456789"}}))
      << first.out;
  EXPECT_NE(first.out.find("telephone without spaces and punctuation, cut to 15 characters"),
            std::string::npos)
      << first.out;

  // Taken after the first sync, so that only the later runs are measured. Inode and modification
  // time together show both a file replaced by a new one and a file rewritten in place, even with
  // equal bytes.
  const auto card_stamp = Stamp("cards/long.vcf");
  const auto data_stamp = Stamp("peoplex.dat");
  const auto state_stamp = Stamp(".peoplex.sync");
  for (int run = 0; run < 2; ++run) {
    const ChildRun again = SyncCommand("peoplex.dat", "cards");
    EXPECT_EQ(again.exit_status, 0);
    EXPECT_EQ(again.out, "Nothing to sync: both sides agree.\n");
  }
  EXPECT_EQ(Stamp("cards/long.vcf"), card_stamp);
  EXPECT_EQ(Stamp("peoplex.dat"), data_stamp);
  EXPECT_EQ(Stamp(".peoplex.sync"), state_stamp);
  EXPECT_EQ(TextOf("cards/long.vcf"), card);

  // An edit of the city in Peoplex writes the city alone: the name and the number stay whole.
  std::vector<Row> rows = RowsOf("peoplex.dat");
  // The rows come from the data file, so the record written back still has the plain-letter name
  // and the cut number. Only the city differs from what the last sync recorded.
  rows[0].city = "Novi Sad";
  WriteRows("peoplex.dat", rows);
  ASSERT_EQ(SyncCommand("peoplex.dat", "cards").exit_status, 0);
  const std::string written = TextOf("cards/long.vcf");
  EXPECT_NE(written.find("\r\nN:Đorđević;Ana;;;\r\nFN:Ana Đorđević\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nTEL:+381 11 1234 5678 9012 34\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nADR:;;Knez Mihailova 1;Novi Sad;;;\r\n"), std::string::npos) << written;
}

// With 301 cards for 300 places, exactly one contact stays out, and the exit status says so on
// every run.
TEST(Sync, TheDirectoryTakesThreeHundredAndReportsTheRestEachTime) {
  ScratchFolder folder;
  mkdir("cards", 0700);
  for (int i = 0; i < 301; ++i) {
    // Counting from 1000 gives all numbers four digits, so the names sort as the numbers do. The
    // last, 1000 + 300, is card-1300, the one expected to be left out.
    const std::string uid = "card-" + std::to_string(1000 + i);
    PutText("cards/" + uid + ".vcf",
            MinimalCard(uid, "Person" + std::to_string(1000 + i), "Ana", "Town", "0"));
  }
  for (int run = 0; run < 2; ++run) {
    const ChildRun sync = SyncCommand("peoplex.dat", "cards");
    EXPECT_EQ(sync.exit_status, 4) << sync.err;
    EXPECT_NE(sync.out.find("card-1300.vcf: \"Person1300 Ana\": not added, the directory holds 300 contacts"),
              std::string::npos)
        << sync.out.substr(0, 300);
    EXPECT_EQ(RowsOf("peoplex.dat").size(), 300u);
    // On the second run this card still has no contact. It must not be taken for a card whose
    // contact was deleted in Peoplex, since such a card is deleted too.
    EXPECT_EQ(CardsOf("cards").size(), 301u) << "no card is lost";
  }
}

// A name that is present but unreadable is not a deleted card. If it were taken as one, Ada would
// disappear from Peoplex.
TEST(Sync, ACardThatCannotBeReadIsLeftWithItsContactNeverDeleted) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
  };
  // Opening a FIFO for reading normally waits for a writer, so a sync that simply opened it would
  // hang. The link leads to a file that exists and whose start cannot be read, so there the
  // failure comes from the contents and not from a missing target.
  const Case cases[] = {
      {"a folder", [](const std::string& card) { mkdir(card.c_str(), 0700); }},
      {"a FIFO", [](const std::string& card) { mkfifo(card.c_str(), 0600); }},
      {"a link to a file that cannot be read",
       [](const std::string& card) { symlink("/proc/self/mem", card.c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    ASSERT_TRUE(FirstSyncOfAdaAndBabbage());
    const std::string state = TextOf(".peoplex.sync");
    // The real card goes first, because mkdir, mkfifo and symlink all fail on a name already
    // taken.
    unlink(("cards/" + kPhoneCardFile).c_str());
    c.spoil("cards/" + kPhoneCardFile);
    const ChildRun run = SyncCommand("peoplex.dat", "cards");
    EXPECT_EQ(run.exit_status, 5) << run.out;
    EXPECT_NE(run.out.find(kPhoneCardFile + ": cannot read the card ("), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("left as they were"), std::string::npos) << run.err;
    EXPECT_EQ(RowsOf("peoplex.dat"), (std::vector<Row>{kBabbage, kAda}));
    // An unchanged state keeps Ada's pairing, which is why the card put back below needs no work.
    EXPECT_EQ(TextOf(".peoplex.sync"), state);
    // Once it can be read again, both sides agree as before.
    rmdir(("cards/" + kPhoneCardFile).c_str());
    // One of the two calls does the work: rmdir takes the folder, unlink the FIFO or the link
    // itself, and the other one merely fails.
    unlink(("cards/" + kPhoneCardFile).c_str());
    PutText("cards/" + kPhoneCardFile, PhoneCard());
    EXPECT_EQ(SyncCommand("peoplex.dat", "cards").out, "Nothing to sync: both sides agree.\n");
  }
}

// Something stands under the state's name, so this is not the missing file that counts as an empty
// state. The sync has to stop before touching either side.
TEST(Sync, AStateThatIsNoRegularFileIsRefusedAndNothingIsWritten) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    ScratchFolder folder;
    mkdir("cards", 0700);
    WriteRows("peoplex.dat", {kBabbage});
    PutText("cards/" + kPhoneCardFile, PhoneCard());
    if (fifo) {
      mkfifo(".peoplex.sync", 0600);
    } else {
      mkdir(".peoplex.sync", 0700);
    }
    const std::string data = TextOf("peoplex.dat");
    const ChildRun run = SyncCommand("peoplex.dat", "cards");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "peoplex-convert: cannot read the sync state ./.peoplex.sync: not a regular file; nothing "
              "was written\n");
    EXPECT_EQ(TextOf("peoplex.dat"), data);
    // Still one card: Babbage, who had none, was not written out.
    EXPECT_EQ(CardsOf("cards").size(), 1u);
  }
}

TEST(Sync, AFolderMovedOrSpeltAnotherWayIsTheSameFolderAndACopyIsRefused) {
  // Exactly 15 characters with its spaces, so the number passes through without being squeezed.
  const Row ada_new_tel = With(kAda, &Row::tel, "+44 20 7946 099");
  for (const char* how : {"moved", "spelt with its full path", "copied"}) {
    SCOPED_TRACE(how);
    ScratchFolder folder;
    ASSERT_TRUE(FirstSyncOfAdaAndBabbage());
    // This pending edit shows whether the folder is recognised. With its old state the new number
    // goes into Ada's card; a folder taken as new would offer only her card with the old number,
    // which no longer equals her record.
    WriteRows("peoplex.dat", {kBabbage, ada_new_tel});
    std::string now = folder.Path() + "/cards";
    if (std::string(how) == "moved") {
      now = "moved";
      rename("cards", "moved");
    } else if (std::string(how) == "copied") {
      // Unlike the move, the copy leaves the first folder in place, so two folders hold the same
      // cards and the state belongs to the other one.
      now = "copy";
      mkdir("copy", 0700);
      for (const auto& [name, bytes] : CardsOf("cards")) PutText("copy/" + name, bytes);
    }
    const ChildRun run = SyncCommand("peoplex.dat", now);
    if (std::string(how) == "copied") {
      EXPECT_EQ(run.exit_status, 5);
      EXPECT_NE(run.err.find("synced before and still there"), std::string::npos) << run.err;
      EXPECT_EQ(CardRowsOf("copy"), (std::vector<Row>{kBabbage, kAda})) << "nothing was written";
      continue;
    }
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(RowsOf("peoplex.dat"), (std::vector<Row>{kBabbage, ada_new_tel})) << run.out;
    EXPECT_EQ(CardRowsOf(now), (std::vector<Row>{kBabbage, ada_new_tel})) << run.out;
    if (std::string(how) == "moved") {
      EXPECT_NE(run.out.find("/cards, synced before, are here now; its sync state is carried over"),
                std::string::npos)
          << run.out;
    }
    // A card the phone deletes is deleted in Peoplex, whichever way the folder is named.
    unlink((now + "/" + kPhoneCardFile).c_str());
    ASSERT_EQ(SyncCommand("peoplex.dat", now).exit_status, 0);
    EXPECT_EQ(RowsOf("peoplex.dat"), (std::vector<Row>{kBabbage}));
    // The folder spelt with its full path is synced once more by its short name, to show that both
    // spellings share one state. After the move "cards" no longer exists, so the new name is used.
    EXPECT_EQ(SyncCommand("peoplex.dat", std::string(how) == "moved" ? now : "cards").out,
              "Nothing to sync: both sides agree.\n");
  }
}

TEST(Sync, EveryCardDeletedOrRewrittenIsKeptInTheTrashAndCopiedBackIsAContactAgain) {
  ScratchFolder folder;
  ASSERT_TRUE(FirstSyncOfAdaAndBabbage());
  WriteRows("peoplex.dat", {With(kBabbage, &Row::tel, "+44 20 1111")});  // Ada deleted, Babbage changed
  // Both cards are still present here. The map is sorted by file name, so this relies on Babbage's
  // derived name coming before phone-0001.vcf.
  const std::string babbage_card = CardsOf("cards").begin()->second;
  const ChildRun run = SyncCommand("peoplex.dat", "cards");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("card deleted, it held a photo"), std::string::npos) << run.out;
  std::map<std::string, std::string> kept;
  // A kept card's name is a prefix, a dash and the card's file name. Cutting at the first dash
  // leaves the dash inside phone-0001.vcf alone, as long as the prefix has none itself.
  for (const std::string& name : FolderEntries(".peoplex.sync-trash"))
    kept[name.substr(name.find('-') + 1)] = TextOf(".peoplex.sync-trash/" + name);
  ASSERT_EQ(kept.size(), 2u) << run.out;
  EXPECT_EQ(kept[kPhoneCardFile], PhoneCard()) << "kept whole";
  // Only Babbage's card is left in the folder, so the first entry is his. Had it not been kept,
  // the lookup would give an empty text and the comparison would fail.
  EXPECT_EQ(kept[CardsOf("cards").begin()->first], babbage_card) << "the card before its rewrite";

  // The way back that the man page gives: the card copied into the folder.
  PutText("cards/" + kPhoneCardFile, kept[kPhoneCardFile]);
  ASSERT_EQ(SyncCommand("peoplex.dat", "cards").exit_status, 0);
  EXPECT_EQ(RowsOf("peoplex.dat"), (std::vector<Row>{With(kBabbage, &Row::tel, "+44 20 1111"), kAda}));
}

// The cards lie under plain names, c0.vcf to c2.vcf, so the awkward text reaches the export
// through the UID alone: one climbs out of the folder, one holds a slash and one would make a
// hidden file.
TEST(Sync, TheVdirExportNamesNoFileAfterAUidThatIsNoSafeName) {
  ScratchFolder folder;
  mkdir("cards", 0700);
  const char* uids[] = {"../outside/pwned", "a/b", ".hidden"};
  for (int i = 0; i < 3; ++i)
    PutText("cards/c" + std::to_string(i) + ".vcf",
            MinimalCard(uids[i], "Person" + std::to_string(i), "Ana", "Town", "0"));
  ASSERT_EQ(SyncCommand("peoplex.dat", "cards").exit_status, 0);
  const ChildRun run =
      RunProgram({PEOPLEX_CONVERT, "export", "--from", "peoplex.dat", "--format", "vdir", "--out", "exp"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Joined to the export folder, "../outside/pwned" would land in a folder beside it.
  EXPECT_FALSE(PathExists("outside"));
  const std::map<std::string, std::string> cards = CardsOf("exp");
  ASSERT_EQ(cards.size(), 3u);
  for (const auto& [name, bytes] : cards) {
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the name begins with "uid-".
    EXPECT_EQ(name.rfind("uid-", 0), 0u) << name;
    EXPECT_EQ(bytes.find("UID:" + std::string(uids[0])) != std::string::npos ||
                  bytes.find("UID:a/b") != std::string::npos ||
                  bytes.find("UID:.hidden") != std::string::npos,
              true)
        << "the card keeps its own UID: " << bytes;
  }
}

// Peoplex marks a save cut short by bytes past the last whole record; a rewrite would erase the
// mark and keep what may be only part of the contacts.
TEST(Sync, ADataFileEndingPastItsLastWholeRecordIsLeftForPeoplexByTheImportAndTheSync) {
  // The import and the sync both rewrite the data file, so both are run against the same torn file
  // and must leave its bytes alone.
  ScratchFolder folder;
  mkdir("cards", 0700);
  PutText("cards/" + kPhoneCardFile, PhoneCard());
  PutText("in.vcf", MinimalCard("x", "Kos", "Bor", "Celje", "03"));
  WriteRows("peoplex.dat", {kBabbage});
  // One whole record and 50 bytes more, the count that the error message has to give.
  PutText("peoplex.dat", TextOf("peoplex.dat") + std::string(50, 'x'));
  const std::string torn = TextOf("peoplex.dat");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{PEOPLEX_CONVERT, "import", "--into", "peoplex.dat", "in.vcf"},
        std::vector<std::string>{PEOPLEX_CONVERT, "sync", "--from", "peoplex.dat", "cards"}}) {
    const ChildRun run = RunProgram(command);
    EXPECT_EQ(run.exit_status, 1) << command[1];
    EXPECT_NE(run.err.find("ends in 50 bytes past its last whole record"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(TextOf("peoplex.dat"), torn) << command[1];
  }
  EXPECT_EQ(CardsOf("cards").size(), 1u);
}

TEST(Sync, OnlyTheConvertersOwnTemporaryCardsAreLeftoversAndTheirNamesFitAnyCardsName) {
  ScratchFolder folder;
  mkdir("cards", 0700);
  // The 251 letters and the 4 of ".vcf" fill the limit exactly. A temporary name made by adding to
  // the card's own name would be too long to create.
  const std::string long_name = std::string(251, 'n') + ".vcf";  // 255 bytes, as long as a name can be
  PutText("cards/" + long_name, MinimalCard("long", "Kos", "Bor", "Celje", "03 1"));
  ASSERT_EQ(SyncCommand("peoplex.dat", "cards").exit_status, 0);
  // These names resemble the temporary one below without matching it. The closest,
  // .a.vcf.peoplex-12345, has five characters after the dash where the converter's has six.
  for (const char* kept : {".notes.vcf.backup", ".x.vcf.orig~1", ".a.vcf.peoplex-12345"})
    PutText(std::string("cards/") + kept, "not ours");
  PutText("cards/.a.vcf.peoplex-Ab12Cd", "a write killed half-way");
  // The number goes from "03 1" to "03 9", which forces a rewrite of the card with the longest
  // name.
  WriteRows("peoplex.dat", {{"Kos Bor", "Celje", "", "03 9"}});
  const ChildRun run = SyncCommand("peoplex.dat", "cards");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(TextOf("cards/" + long_name).find("TEL;TYPE=CELL:03 9\r\n"), std::string::npos)
      << "a card of the longest name is rewritten";
  EXPECT_EQ(FolderEntries("cards"), (std::vector<std::string>{".a.vcf.peoplex-12345", ".notes.vcf.backup",
                                                              ".x.vcf.orig~1", long_name}));
}

// Another program (vdirsyncer, khard) rewrites the phone's card between the sync's read and its
// write: the card is left as the other program made it, and the next sync carries both changes.
TEST(Sync, ACardChangedDuringTheSyncIsLeftAndItsChangeCarriedByTheNext) {
  // The steps of a sync are run here in the test's own process, because a change can then be
  // placed between the reading and the writing of the cards.
  ScratchFolder folder;
  ASSERT_TRUE(FirstSyncOfAdaAndBabbage());
  const Row ada_new_tel = With(kAda, &Row::tel, "+44 20 7946 099");
  WriteRows("peoplex.dat", {kBabbage, ada_new_tel});

  std::string error;
  ASSERT_TRUE(ReadDataFile("peoplex.dat", TableOrder::AsInTheFile, error)) << error;
  std::vector<VdirFile> files;
  ASSERT_TRUE(ReadVdir("cards", files, error)) << error;
  SyncState state;
  ASSERT_TRUE(ReadSyncState(".peoplex.sync", state, error)) << error;
  // The state is keyed by the folder's canonical path. Looking up plain "cards" would give no
  // entries, and the plan would be that of a first pairing.
  const std::string vdir = std::filesystem::canonical("cards").string();
  SyncPlan plan = PlanSync(TableContacts(), files, state[vdir], "20270101T000000Z");
  ASSERT_EQ(plan.card_writes.size(), 1u) << "the number goes into the phone's card";

  std::string card = TextOf("cards/" + kPhoneCardFile);
  // The 13 characters of ";London;;SW1Y" give way to the same text with Bath, so the city changes
  // and the postcode stays.
  card.replace(card.find(";London;;SW1Y"), 13, ";Bath;;SW1Y");
  PutText("cards/" + kPhoneCardFile, card);
  // A card that no longer matches what was read is skipped, not treated as an error: the call
  // succeeds and the plan's last line tells of it.
  ASSERT_TRUE(WriteCardsStillAsRead(vdir, ".peoplex.sync-trash", plan, error)) << error;
  EXPECT_EQ(TextOf("cards/" + kPhoneCardFile), card) << "the other program's card is not overwritten";
  EXPECT_NE(plan.lines.back().find("changed by another program during the sync"), std::string::npos);

  // What the sync then saves, and the next sync.
  std::vector<Row> rows;
  for (const ContactFields& contact : plan.contacts) rows.push_back(RowOf(contact));
  WriteRows("peoplex.dat", rows);
  // Taken after the write step, which gets the plan by reference. Had the state recorded the new
  // number as written, the old number still in the card would look like the phone's own edit at
  // the next sync and undo the one made in Peoplex.
  state[vdir] = plan.entries;
  PutText(".peoplex.sync", SyncStateText(state));
  ASSERT_EQ(SyncCommand("peoplex.dat", "cards").exit_status, 0);
  const Row both = With(ada_new_tel, &Row::city, "Bath");
  EXPECT_EQ(RowsOf("peoplex.dat"), (std::vector<Row>{kBabbage, both}));
  EXPECT_EQ(CardRowsOf("cards"), (std::vector<Row>{kBabbage, both}));
}

TEST(Sync, TwoSyncsOfOneDataFolderAreKeptApartAndOneThatBringsNothingMakesNoDataFile) {
  ScratchFolder folder;
  mkdir("cards", 0700);
  // The lock is taken on the folder, not on the data file, so it works even though no data file
  // exists yet. LOCK_NB makes the call fail at once instead of waiting.
  const int data_folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(data_folder, LOCK_EX | LOCK_NB), 0) << "as a sync running holds it";
  const ChildRun second = SyncCommand("peoplex.dat", "cards");
  EXPECT_EQ(second.exit_status, 1);
  EXPECT_NE(second.err.find("in use"), std::string::npos) << second.err;
  // Closing the descriptor releases the lock, so the same command now goes through.
  close(data_folder);
  const ChildRun alone = SyncCommand("peoplex.dat", "cards");
  EXPECT_EQ(alone.exit_status, 0) << alone.err;
  EXPECT_FALSE(PathExists("peoplex.dat")) << "Peoplex greets its first start as one";
  EXPECT_FALSE(PathExists(".peoplex.sync"));
}

// Each number has 16 characters with its spaces, one too many, and 13 without them. No digit is
// lost, which is why a single count is enough by default.
TEST(Sync, NumbersSqueezedToFitAreCountedInOneLineAndListedWithVerbose) {
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "plain");
    ScratchFolder folder;
    mkdir("cards", 0700);
    for (int i = 0; i < 3; ++i)
      PutText("cards/c" + std::to_string(i) + ".vcf",
              MinimalCard("c" + std::to_string(i), "Person" + std::to_string(i), "Ana", "Town",
                          "+44 20 7946 000" + std::to_string(i)));
    std::vector<std::string> args = {PEOPLEX_CONVERT, "sync", "--from", "peoplex.dat", "cards"};
    // Position 2 is just after the "sync" command, ahead of its other options.
    if (verbose) args.insert(args.begin() + 2, "--verbose");
    const ChildRun run = RunProgram(args);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string expected =
        verbose
            ? "c0.vcf: \"Person0 Ana\": telephone without spaces and punctuation, was \"+44 20 7946 0000\"\n"
              "c1.vcf: \"Person1 Ana\": telephone without spaces and punctuation, was \"+44 20 7946 0001\"\n"
              "c2.vcf: \"Person2 Ana\": telephone without spaces and punctuation, was \"+44 20 7946 0002\"\n"
            : "3 numbers taken without spaces and punctuation to fit 15 characters (--verbose lists them)\n";
    // The whole output is compared, so the count and the list can never appear together. "Cards:
    // no change" shows that the squeezed numbers are not written back.
    EXPECT_EQ(run.out, expected + "Peoplex: 3 added. Cards: no change.\n");
  }
}

TEST(Sync, ASyncIsRefusedWhilePeoplexHoldsTheFile) {
  ScratchFolder folder;
  WriteRows("peoplex.dat", {kBabbage});
  FileHandle holder;
  OpenFile(holder, "peoplex.dat");
  // This process holds the lock and the sync runs as a child, so the sync meets it as another
  // program's.
  ASSERT_EQ(LockWholeFile(holder.fd), FileLock::Taken);
  const ChildRun run = SyncCommand("peoplex.dat", "cards");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(
      run.err,
      "peoplex-convert: peoplex.dat is in use by Peoplex or another import or sync; close Peoplex and try "
      "again\n");
  // The folder was never made, and the error above speaks only of the lock; the refused sync has
  // not created any cards there either.
  EXPECT_TRUE(CardsOf("cards").empty());
  CloseFile(holder);
}

TEST(Sync, TheExportGivesTheSyncsUidsElseOnesDerivedFromTheContact) {
  ScratchFolder folder;
  ASSERT_TRUE(FirstSyncOfAdaAndBabbage());
  const Row solo = {"Solo", "", "", ""};
  std::vector<Row> rows = RowsOf("peoplex.dat");
  rows.push_back(solo);
  // Written without a sync afterwards, so the state knows Ada and Babbage but not Solo, whose UID
  // the export has to derive.
  WriteRows("peoplex.dat", rows);
  const ChildRun first = RunProgram({PEOPLEX_CONVERT, "export", "--from", "peoplex.dat"});
  const ChildRun second =
      RunProgram({PEOPLEX_CONVERT, "export", "--from", "peoplex.dat", "--format", "vdir", "--out", "out"});
  ASSERT_EQ(second.exit_status, 0) << second.err;
  EXPECT_EQ(first.out, RunProgram({PEOPLEX_CONVERT, "export", "--from", "peoplex.dat"}).out) << "stable";
  EXPECT_NE(first.out.find("UID:phone-0001\r\n"), std::string::npos) << first.out;
  const std::string solo_uid = DerivedUid({"Solo", "", "", ""});
  EXPECT_NE(first.out.find("UID:" + solo_uid + "\r\n"), std::string::npos) << first.out;
  const std::map<std::string, std::string> cards = CardsOf("out");
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards.count("phone-0001.vcf"), 1u);
  EXPECT_EQ(cards.count(solo_uid + ".vcf"), 1u);
  // Read back, the exported cards give the same rows as the data file, Solo's three empty fields
  // included.
  EXPECT_EQ(CardRowsOf("out"), RowsOf("peoplex.dat"));
}

}  // namespace
