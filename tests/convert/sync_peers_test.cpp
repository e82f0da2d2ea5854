// The sync against the real peers, as a phone reaches Peoplex: a private Radicale on 127.0.0.1
// stands for the phone's CardDAV server, vdirsyncer carries its cards to a vCard folder, khard
// and python3-vobject read the folder, and peoplex-convert syncs the folder with a data file.
// Each test has its own server, configurations and folders, all torn down after.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "tests/convert/sync_support.h"
#include "tests/support/background_process.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace sync_test;

// Drives changes through the whole chain and compares the ends. A card put on the server is
// carried by vdirsyncer into "cards", where peoplex-convert reconciles it with peoplex.dat; a
// second vdirsyncer run takes the result back up. The SyncPeers fixture builds that chain anew for
// each test, and its helpers run one step each, so a test can place a change between two steps.
// Results are read from the data file, from the folder and straight from the server's storage on
// disk. Relative paths are used throughout, so the scratch folder has to be the working directory.
const std::string kTestDir = PEOPLEX_CONVERT_TEST_DIR;
#ifdef PEOPLEX_LONG_RUN
// Rounds of the last test, in which both sync programs work on the folder at once.
constexpr int kConcurrentSyncs = 100;
#else
constexpr int kConcurrentSyncs = 20;
#endif
constexpr int kServerStartMs = 10000;

// Binds to port 0, which makes the kernel choose a free port, and reads the choice back with
// getsockname. The socket is closed again so that the server can bind the port itself.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// Only tests that a TCP connection is accepted; no request is sent. A fresh socket is used for
// each try and closed whatever the outcome.
bool Answers(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answered;
}

// A line break at the end adds no empty line: "a\nb\n" and "a\nb" both give a and b, and empty
// text gives nothing. Without a last line break, end is npos and substr takes all that is left.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

class SyncPeers : public testing::Test {
 protected:
  // The order matters: the configurations need the port, the server needs its configuration, mkcol
  // needs a server that answers, and discover needs the collection that mkcol made.
  void SetUp() override {
    const int port = FreePort();
    const std::string here = folder_.Path();
    url_ = "http://127.0.0.1:" + std::to_string(port) + "/phone/contacts/";
    PutText("radicale.conf", "[server]\nhosts = 127.0.0.1:" + std::to_string(port) +
                                 "\n[auth]\ntype = none\n[storage]\nfilesystem_folder = " + here +
                                 "/server\n[rights]\ntype = owner_only\n[logging]\nlevel = warning\n");
    // The folder is side a and the server side b, so "b wins" lets the server's card replace the
    // folder's when both changed between two runs. With collections = null the pair is exactly
    // this one folder and this one URL.
    PutText("vdirsyncer.conf", "[general]\nstatus_path = \"" + here +
                                   "/status/\"\n\n[pair phone]\na = \"local\"\n"
                                   "b = \"server\"\ncollections = null\nconflict_resolution = \"b wins\"\n\n"
                                   "[storage local]\ntype = \"filesystem\"\npath = \"" +
                                   here +
                                   "/cards/\"\n"
                                   "fileext = \".vcf\"\n\n[storage server]\ntype = \"carddav\"\nurl = \"" +
                                   url_ + "\"\nusername = \"phone\"\npassword = \"phone\"\n");
    // /bin/true as editor exits at once, so khard cannot stop a test by waiting for input.
    PutText("khard.conf", "[addressbooks]\n[[phone]]\npath = " + here +
                              "/cards/\n[general]\n"
                              "default_action = list\neditor = /bin/true\nmerge_editor = /bin/true\n");
    mkdir("cards", 0700);
    mkdir("outbox", 0700);
    std::vector<std::string> environment = xtest::BaseEnvironment();
    // HOME lies in the scratch folder so that settings in the developer's own home are not picked
    // up.
    environment.push_back("HOME=" + here);
    xtest::ProcessLaunch launch;
    launch.argv = {"radicale", "--config", here + "/radicale.conf"};
    launch.environment = environment;
    launch.err_path = here + "/radicale.log";
    ASSERT_TRUE(server_.Start(launch)) << server_.Failure();
    const auto start = std::chrono::steady_clock::now();
    // Asks every 20 ms until the port accepts a connection. A server that has exited fails the
    // test at once with its log, instead of using up the whole ten seconds.
    while (!Answers(port)) {
      ASSERT_TRUE(server_.Running()) << TextOf("radicale.log");
      ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kServerStartMs));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Peer({"mkcol", url_});
    Expect0({"vdirsyncer", "-c", "vdirsyncer.conf", "discover", "phone"});
  }

  // ASSERT needs a void function and leaves only this one: after a failure the caller goes on,
  // with the test already marked as failed.
  void Expect0(const std::vector<std::string>& args) {
    const ChildRun run = RunProgram(args);
    ASSERT_EQ(run.exit_status, 0) << args[0] << ": " << run.out << run.err;
  }
  void Peer(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3", kTestDir + "/carddav_peer.py"});
    Expect0(args);
  }
  // Cards as a phone puts them on its server.
  void PutOnServer(const std::map<std::string, std::string>& cards) {
    // The cards are written to "outbox" and not to "cards", so that they can reach the synced
    // folder only by way of the server. Putting a name that is already there replaces that card,
    // which is how tests make the phone's edits. One run of the script takes them all.
    std::vector<std::string> args = {"put", url_};
    for (const auto& [name, text] : cards) {
      PutText("outbox/" + name, text);
      args.push_back("outbox/" + name);
    }
    Peer(args);
  }
  void VdirSyncer() { Expect0({"vdirsyncer", "-c", "vdirsyncer.conf", "sync"}); }
  // Expects exit status 0, so a test in which the sync should end otherwise calls SyncCommand
  // itself. The run is returned for the tests that look at the report; SyncAll drops it.
  ChildRun PeoplexSync() {
    const ChildRun run = SyncCommand("peoplex.dat", "cards");
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    return run;
  }
  // Phone to Peoplex and back: what the launcher does at start and at the end, in one go.
  void SyncAll() {
    VdirSyncer();
    PeoplexSync();
    VdirSyncer();
  }
  // Where Radicale keeps the collection on disk: its filesystem_folder, then "collection-root",
  // then the path of url_. Reading here shows what the server stored, without asking it or
  // vdirsyncer.
  std::string ServerFolder() { return folder_.Path() + "/server/collection-root/phone/contacts"; }
  std::vector<Row> ServerRows() { return CardRowsOf(ServerFolder()); }
  // Every property of every card of the folder, as vobject reads it.
  std::vector<std::string> Properties(const std::string& folder) {
    std::vector<std::string> args = {"/usr/bin/python3", kTestDir + "/card_properties.py"};
    for (const auto& [name, text] : CardsOf(folder)) args.push_back(folder + "/" + name);
    const ChildRun run = RunProgram(args);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return Lines(run.out);
  }
  // khard's names of the folder's cards, sorted; it must refuse none.
  std::vector<std::string> KhardNames(const std::string& folder) {
    PutText("khard-here.conf", "[addressbooks]\n[[here]]\npath = " + folder +
                                   "/\n[general]\n"
                                   "default_action = list\neditor = /bin/true\nmerge_editor = /bin/true\n");
    const ChildRun run = RunProgram({"khard", "-c", "khard-here.conf", "list", "--parsable"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err.find("UID"), std::string::npos) << run.err;
    std::vector<std::string> names;
    for (const std::string& line : Lines(run.out)) {
      const size_t tab = line.find('\t');
      // The name is the second column. For "x", tab, "Ana Novak", tab, "y" the tabs are at 1 and
      // 11, so 11 - 1 - 1 = 9 characters are taken from position 2.
      names.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Members are destroyed in reverse order, so server_ goes before folder_, which holds its
  // storage and its log.
  ScratchFolder folder_;
  xtest::BackgroundProcess server_;
  std::string url_;
};

std::string PhoneCard() {
  return TextOf(std::string(PEOPLEX_CONVERT_DATA_DIR) + "/phone-card-photo-emails-note-two-numbers.vcf");
}

// Drops every line of the named properties, whatever their parameters. The name lies between the
// first tab and the first ";": in "phone-0001.vcf", tab, "TEL;TYPE=HOME" these are at 14 and 18,
// which leaves the three characters TEL. A ";" in the file name would upset this.
std::vector<std::string> WithoutLinesOf(const std::vector<std::string>& lines,
                                        const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    const std::string name = line.substr(line.find('\t') + 1, line.find(';') - line.find('\t') - 1);
    if (std::find(names.begin(), names.end(), name) == names.end()) kept.push_back(line);
  }
  return kept;
}

TEST_F(SyncPeers, APhonesCardKeepsEverythingOnTheServerWhenPeoplexChangesItsNumber) {
  PutOnServer({{"phone-0001.vcf", PhoneCard()}});
  VdirSyncer();
  PeoplexSync();
  // The card's number "+44 20 7946 0001" has 16 characters, one more than the field holds, so it
  // comes in without its spaces.
  const Row ada = {"Lovelace Ada", "London", "12 St James's Square", "+442079460001"};
  EXPECT_EQ(RowsOf("peoplex.dat"), std::vector<Row>{ada});
  const std::vector<std::string> before = Properties(ServerFolder());

  WriteRows("peoplex.dat", {{"Lovelace Ada", "London", "12 St James's Square", "+44 1225 000"}});
  SyncAll();
  const std::vector<std::string> after = Properties(ServerFolder());
  // TEL and REV are left out because the edit changes the one and each write stamps the other
  // anew. All other properties, among them those Peoplex has no field for, must be the same. The
  // two numbers are checked on their own below: the preferred one is replaced, the other keeps
  // even its spaces.
  EXPECT_EQ(WithoutLinesOf(after, {"TEL", "REV"}), WithoutLinesOf(before, {"TEL", "REV"}));
  EXPECT_NE(std::find(after.begin(), after.end(), "phone-0001.vcf\tTEL;TYPE=CELL,pref\t+44 1225 000"),
            after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), "phone-0001.vcf\tTEL;TYPE=HOME\t+44 20 7946 0002"),
            after.end());
  EXPECT_EQ(KhardNames(folder_.Path() + "/cards"), std::vector<std::string>{"Ada Augusta Lovelace"});
}

TEST_F(SyncPeers, WhatPeoplexAddsChangesAndDeletesTheServerSees) {
  const Row novak = {"Novak Ana", "Ljubljana", "Trubarjeva 1", "01 234"};
  const Row garcia = {"García López Ana", "Madrid", "Calle Mayor 1", "+34 91 000"};
  const Row somerville = {"Somerville Mary", "", "", ""};
  WriteRows("peoplex.dat", {novak, garcia, somerville});
  SyncAll();
  EXPECT_EQ(ServerRows(), RowsOf("peoplex.dat"));
  EXPECT_EQ(KhardNames(folder_.Path() + "/cards"),
            (std::vector<std::string>{"Ana García López", "Ana Novak", "Mary Somerville"}));

  const Row novak_moved = {"Novak Ana", "Maribor", "Glavni trg 1", "02 345"};
  const Row added = {"Noether Emmy", "Erlangen", "", "09131"};
  // The data file is written anew as a whole, so one call makes three changes: Novak moves,
  // Noether is new, and Somerville, no longer listed, counts as deleted.
  WriteRows("peoplex.dat", {novak_moved, garcia, added});
  SyncAll();
  EXPECT_EQ(ServerRows(), (std::vector<Row>{garcia, added, novak_moved}));
  EXPECT_EQ(RowsOf("peoplex.dat"), ServerRows());
  // The same card, carried: vdirsyncer sees the change by the rename and uploads it.
  EXPECT_EQ(CardsOf(ServerFolder())
                .count(DerivedUid({"Novak Ana", "Ljubljana", "Trubarjeva 1", "01 234"}) + ".vcf"),
            1u);
}

TEST_F(SyncPeers, BothSidesChangingOneContactKeepTheCardsVersionAndPeoplexsAsAnother) {
  PutOnServer({{"phone-0001.vcf", PhoneCard()}});
  SyncAll();
  std::string changed = PhoneCard();
  // The new number has 15 characters and just fits the field, so it is expected below with its
  // spaces.
  changed.replace(changed.find("+44 20 7946 0001"), 16, "+44 20 7946 777");
  PutOnServer({{"phone-0001.vcf", changed}});
  WriteRows("peoplex.dat", {{"Lovelace Ada", "London", "12 St James's Square", "+44 20 7946 888"}});
  // The phone's edit has to be in the folder before Peoplex syncs; only then does a single sync
  // find both sides changed since the last one. The steps are run one by one because SyncAll would
  // drop the report.
  VdirSyncer();
  const ChildRun run = PeoplexSync();
  VdirSyncer();
  EXPECT_NE(run.out.find("the card's version is kept and Peoplex's"), std::string::npos) << run.out;
  const std::vector<Row> both = {{"Lovelace Ada", "London", "12 St James's Square", "+44 20 7946 777"},
                                 {"Lovelace Ada", "London", "12 St James's Square", "+44 20 7946 888"}};
  EXPECT_EQ(RowsOf("peoplex.dat"), both);
  EXPECT_EQ(ServerRows(), both);
}

TEST_F(SyncPeers, TheServerDeletingAContactPeoplexChangedKeepsIt) {
  // Two cards: vdirsyncer refuses to carry a server that was emptied.
  PutOnServer(
      {{"phone-0001.vcf", PhoneCard()}, {"other.vcf", MinimalCard("other", "Other", "Ann", "Town", "0")}});
  SyncAll();
  Peer({"delete", url_, "phone-0001.vcf"});
  // Only the city differs from what the first sync wrote: the number is in its squeezed form, as
  // the data file holds it. Other Ann is listed again unchanged, since leaving her out would
  // delete her.
  const Row changed = {"Lovelace Ada", "Bath", "12 St James's Square", "+442079460001"};
  const Row other = {"Other Ann", "Town", "", "0"};
  WriteRows("peoplex.dat", {changed, other});
  // This run takes the deletion into the folder; the sync after it writes the card again, and the
  // last run brings it back to the server.
  VdirSyncer();
  const ChildRun run = PeoplexSync();
  VdirSyncer();
  EXPECT_NE(run.out.find("the card was deleted, but the contact was changed in Peoplex; kept"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(RowsOf("peoplex.dat"), (std::vector<Row>{changed, other}));
  EXPECT_EQ(ServerRows(), (std::vector<Row>{changed, other}));
}

TEST_F(SyncPeers, ThreeHundredAndOneOnTheServerFillTheDirectoryAndLoseNone) {
  std::map<std::string, std::string> cards;
  // Counting from 1000 gives every name and UID the same length, so they sort in the order of
  // their numbers.
  for (int i = 0; i < 301; ++i) {
    const std::string uid = "card-" + std::to_string(1000 + i);
    cards[uid + ".vcf"] = MinimalCard(uid, "Person" + std::to_string(1000 + i), "Ana", "Town", "0");
  }
  PutOnServer(cards);
  VdirSyncer();
  const ChildRun run = SyncCommand("peoplex.dat", "cards");
  // A full directory is reported with status 4, so PeoplexSync, which expects 0, cannot be used
  // here.
  EXPECT_EQ(run.exit_status, 4) << run.err;
  EXPECT_NE(run.out.find("1 left out (the directory holds 300)"), std::string::npos) << run.out;
  VdirSyncer();
  EXPECT_EQ(RowsOf("peoplex.dat").size(), 300u);
  // The contact left out must not pass for one deleted in Peoplex: its card would then vanish from
  // the folder and, with the run above, from the server.
  EXPECT_EQ(CardsOf(ServerFolder()).size(), 301u);
}

TEST_F(SyncPeers, ACardPeoplexCannotKeepWholeIsNotRewrittenByASyncThatChangedNothing) {
  // Even without spaces the number has 20 characters, a plus and 19 digits, and cannot fit a field
  // of 15. The data file therefore holds something other than the card, and the sync must not take
  // that for an edit.
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:long\r\nN:Đorđević;Ana;;;\r\nFN:Ana Đorđević\r\n"
      "TEL:+381 11 1234 5678 9012 34\r\nEND:VCARD\r\n";
  PutOnServer({{"long.vcf", card}});
  SyncAll();
  const std::string local = TextOf("cards/long.vcf");
  // The stamps are taken after the first full sync, so they cover only the idle rounds below. They
  // would also show a rewrite that left the same bytes, which comparing the text cannot.
  const auto local_stamp = Stamp("cards/long.vcf");
  const auto server_stamp = Stamp(ServerFolder() + "/long.vcf");
  for (int i = 0; i < 2; ++i) {
    VdirSyncer();
    EXPECT_EQ(PeoplexSync().out, "Nothing to sync: both sides agree.\n");
    VdirSyncer();
  }
  EXPECT_EQ(TextOf("cards/long.vcf"), local);
  EXPECT_EQ(Stamp("cards/long.vcf"), local_stamp);
  EXPECT_EQ(Stamp(ServerFolder() + "/long.vcf"), server_stamp);
  const std::vector<std::string> properties = Properties(ServerFolder());
  EXPECT_NE(std::find(properties.begin(), properties.end(), "long.vcf\tTEL;\t+381 11 1234 5678 9012 34"),
            properties.end());
}

// n goes in as it stands, with its semicolons: family name, given name, additional names, prefix,
// suffix. Nothing is escaped, so a comma or semicolon within a name would have to come escaped
// already.
std::string NamedCard(const std::string& uid, const std::string& n, const std::string& fn,
                      const std::string& tel) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + n + "\r\nFN:" + fn + "\r\nTEL:" + tel +
         "\r\nEND:VCARD\r\n";
}

// Names of other scripts come in as Latin letters, each its own, while their cards keep their
// script; a rename keeps N's prefix and suffix and each word once; numbers come in as a phone can
// dial them, and one typed to the field's last character is named when it reaches the card.
TEST_F(SyncPeers, NamesOfOtherScriptsAndNumbersReachPeoplexAndBackAsAPhoneCanUseThem) {
  PutOnServer(
      {{"ivan.vcf", NamedCard("ivan", "Петров;Иван;;;", "Иван Петров", "+7 495 123 45 67")},
       {"eleni.vcf", NamedCard("eleni", "Παπαδοπούλου;Ελένη;;;", "Ελένη Παπαδοπούλου", "210 1234567")},
       {"wang.vcf", NamedCard("wang", "王;小明;;;", "王小明", "010 1234 5678")},
       {"layla.vcf", NamedCard("layla", "الحسن;ليلى;;;", "ليلى الحسن", "02 1234 5678")},
       {"king.vcf", NamedCard("king", "King;Martin;Luther;Dr.;Jr.", "Dr. Martin Luther King Jr.",
                              "+49 (0)89 123 45 67")}});
  SyncAll();
  std::vector<Row> rows = RowsOf("peoplex.dat");
  ASSERT_EQ(rows.size(), 5u);
  for (const Row& row : rows) EXPECT_EQ(row.name.find('?'), std::string::npos) << row;
  // Numbers of up to 15 characters stay as they are. The other two are squeezed: "+7 495 123 45
  // 67" has 16, and "+49 (0)89 123 45 67" has 19 and also loses its "(0)".
  EXPECT_EQ(rows, (std::vector<Row>{{"Alhsn Lyly", "", "", "02 1234 5678"},
                                    {"King Martin", "", "", "+49891234567"},
                                    {"Papadopoúlou Eléne", "", "", "210 1234567"},
                                    {"Petrov Ivan", "", "", "+74951234567"},
                                    {"Wang Xiao Ming", "", "", "010 1234 5678"}}));

  // rows[1] is King by the order just checked. With its space at the end the number has exactly 15
  // characters, so it fills the field; the card gets the 14 without the space.
  rows[1] = {"King Martin Luther", "", "", "+49 171 234 56 "};
  WriteRows("peoplex.dat", rows);
  VdirSyncer();
  const ChildRun run = PeoplexSync();
  VdirSyncer();
  EXPECT_NE(run.out.find(
                "king.vcf: \"King Martin Luther\": the name and the number changed in the card; the number "
                "\"+49 171 234 56\" fills all 15 characters of its field and may have been cut when typed"),
            std::string::npos)
      << run.out;
  const std::vector<std::string> properties = Properties(ServerFolder());
  // Ivan's card still has its number with spaces although the data file holds it squeezed: reading
  // a card in is no reason to write it back.
  for (const char* line :
       {"king.vcf\tFN;\tDr. Martin Luther King Jr.", "king.vcf\tTEL;\t+49 171 234 56",
        "ivan.vcf\tFN;\tИван Петров", "eleni.vcf\tFN;\tΕλένη Παπαδοπούλου", "wang.vcf\tFN;\t王小明",
        "layla.vcf\tFN;\tليلى الحسن", "ivan.vcf\tTEL;\t+7 495 123 45 67"})
    EXPECT_NE(std::find(properties.begin(), properties.end(), line), properties.end()) << line;
  // Luther was among the additional names and is now part of the given name, so that field must be
  // empty or he would be there twice. The line breaks in the search make sure that the whole line
  // matches.
  EXPECT_NE(TextOf(ServerFolder() + "/king.vcf").find("\r\nN:King;Martin Luther;;Dr.;Jr.\r\n"),
            std::string::npos)
      << TextOf(ServerFolder() + "/king.vcf");
  // The row still ends in a space that the card does not have; this must not count as a change on
  // either side.
  EXPECT_EQ(PeoplexSync().out, "Nothing to sync: both sides agree.\n");
}

TEST_F(SyncPeers, KhardAndVobjectReadEveryExportedAndSyncedCard) {
  const std::vector<Row> rows = {
      {"García López Ana", "Madrid", "Calle Mayor 1, 2º", "+34 91 000"},
      {"Novak", "", "", ""},
      {"Ibáñez Señor Ñandú", "Málaga", "Calle Ñ ░▒▓ ╔═╗ äöüÄÖÜß ÿ ═════════", "+34 952"}};
  WriteRows("peoplex.dat", rows);
  // Cards are written in three ways here: an exported folder, a single exported file and, further
  // down, a sync. All start from the same data file, so their contacts can be compared.
  ASSERT_EQ(RunProgram(
                {PEOPLEX_CONVERT, "export", "--from", "peoplex.dat", "--format", "vdir", "--out", "exported"})
                .exit_status,
            0);
  ASSERT_EQ(RunProgram({PEOPLEX_CONVERT, "export", "--from", "peoplex.dat", "--out", "one.vcf"}).exit_status,
            0);
  SyncAll();
  // Sorted by bytes, as KhardNames does it: Ñ is not ASCII and comes after every plain letter. The
  // last word of a row's name is the given name, which khard puts first; a single word stays
  // alone.
  const std::vector<std::string> names = {"Ana García López", "Novak", "Ñandú Ibáñez Señor"};
  for (const std::string& folder : {folder_.Path() + "/exported", folder_.Path() + "/cards"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(KhardNames(folder), names);
    EXPECT_EQ(CardRowsOf(folder), RowsOf("peoplex.dat"));
    const std::vector<std::string> properties = Properties(folder);
    // Three cards and three UID properties in all.
    EXPECT_EQ(
        std::count_if(properties.begin(), properties.end(),
                      [](const std::string& line) { return line.find("\tUID;\t") != std::string::npos; }),
        3);
  }
  EXPECT_EQ(ServerRows(), RowsOf("peoplex.dat"));
  // The single-file export carries the same UIDs as the folder's cards.
  const std::string one = TextOf("one.vcf");
  // Cutting the four characters of ".vcf" leaves the UID. The line break after it keeps a UID from
  // matching as the beginning of a longer one.
  for (const auto& [name, card] : CardsOf("exported"))
    EXPECT_NE(one.find("UID:" + name.substr(0, name.size() - 4) + "\r\n"), std::string::npos) << name;
}

// The phone changes a number while vdirsyncer writes the folder during Peoplex's sync: each change
// is in the data file after the next sync at the latest, so the state never took a card for
// synced while its change was not carried.
TEST_F(SyncPeers, VdirsyncerWritingTheFolderDuringEachSyncLosesNoPhoneChange) {
  constexpr int kCards = 5;
  auto card = [](int i, const std::string& tel) {
    return MinimalCard("c" + std::to_string(i), "Person" + std::to_string(i), "Ana", "Town", tel);
  };
  std::map<std::string, std::string> cards;
  for (int i = 0; i < kCards; ++i) cards["c" + std::to_string(i) + ".vcf"] = card(i, "100");
  PutOnServer(cards);
  SyncAll();
  ASSERT_EQ(RowsOf("peoplex.dat").size(), static_cast<size_t>(kCards));
  int carried_at_once = 0;
  // The delay before Peoplex's sync is the round modulo 20, times 25 ms: 0 to 475 ms, then from 0
  // again. The 20 rounds of the normal run use each delay once, the long run's 100 five times.
  for (int round = 0; round < kConcurrentSyncs; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int i = round % kCards;
    // A number no earlier round used and no card began with, so finding it in the data file proves
    // that this round's change arrived.
    const std::string tel = std::to_string(500 + round);
    PutOnServer({{"c" + std::to_string(i) + ".vcf", card(i, tel)}});
    xtest::BackgroundProcess vdirsyncer;
    xtest::ProcessLaunch launch;
    launch.argv = {"vdirsyncer", "-c", "vdirsyncer.conf", "sync"};
    launch.environment = xtest::BaseEnvironment();
    launch.environment.push_back("HOME=" + folder_.Path());
    ASSERT_TRUE(vdirsyncer.Start(launch));
    // Peoplex's sync starts at another instant of vdirsyncer's run each round, from its start to
    // after its write.
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 20 * 25));
    const ChildRun during = SyncCommand("peoplex.dat", "cards");
    EXPECT_EQ(during.exit_status, 0) << during.out << during.err;
    // vdirsyncer must be finished before the next sync of Peoplex, which then sees the folder at
    // rest.
    ASSERT_EQ(vdirsyncer.WaitForExit(60000), std::optional<int>(0));
    const Row changed = {"Person" + std::to_string(i) + " Ana", "Town", "", tel};
    auto holds = [&] {
      const std::vector<Row> rows = RowsOf("peoplex.dat");
      return std::find(rows.begin(), rows.end(), changed) != rows.end();
    };
    // Whether the change was caught in mid-write depends on timing, so it is counted and recorded
    // but not required.
    carried_at_once += holds();
    // No further run of vdirsyncer comes before this sync, so it must find the change by itself.
    // If the sync before had noted the new card as synced without carrying its number, the number
    // would be missing here.
    PeoplexSync();
    EXPECT_TRUE(holds()) << "lost: " << changed << "\n" << during.out;
    // Still five rows: no change may come in as a second contact, nor a card half seen count as
    // deleted.
    EXPECT_EQ(RowsOf("peoplex.dat").size(), static_cast<size_t>(kCards));
    if (HasFailure()) break;
  }
  RecordProperty("carried_during_the_write", carried_at_once);
}

}  // namespace
