// The pairing in its four steps, each claiming contacts the ones before left.
#include "convert/sync/pairing.h"

#include <algorithm>

#include "convert/sync/rules.h"

namespace {

struct Claims {
  const std::vector<ContactFields>& contacts;
  std::vector<bool> claimed;

  int UnclaimedEqual(const ContactFields& contact) const {
    for (size_t r = 0; r < contacts.size(); ++r) {
      if (!claimed[r] && contacts[r] == contact) return static_cast<int>(r);
    }
    return -1;
  }
};

// A card is its UID: first the card of the entry's UID under the remembered name, then under any
// other (renamed, or downloaded afresh under a new name); last, for an entry without a UID or a
// card whose UID is not known (it cannot be read), the card under the remembered name.
void PairCards(const std::vector<VdirFile>& files, const std::vector<CardRead>& cards,
               const std::vector<SyncEntry>& entries, Pairing& pairing) {
  enum class Match { UidAndName, Uid, NameOnly };
  auto matches = [&](Match match, const SyncEntry& entry, size_t c) {
    const std::string& uid = cards[c].uid;
    switch (match) {
      case Match::UidAndName:
        return !entry.uid.empty() && uid == entry.uid && files[c].name == entry.file;
      case Match::Uid:
        return !entry.uid.empty() && uid == entry.uid;
      case Match::NameOnly:
        return files[c].name == entry.file && (uid.empty() || entry.uid.empty());
    }
    return false;
  };
  for (const Match match : {Match::UidAndName, Match::Uid, Match::NameOnly}) {
    for (size_t e = 0; e < entries.size(); ++e) {
      if (pairing.entry_card[e] >= 0) continue;
      for (size_t c = 0; c < files.size(); ++c) {
        if (pairing.card_has_entry[c] || !matches(match, entries[e], c)) continue;
        pairing.entry_card[e] = static_cast<int>(c);
        pairing.card_has_entry[c] = true;
        break;
      }
    }
  }
}

// A contact that still has the remembered name, or number, or street (a city alone is shared by
// too many).
bool MaySameContact(const ContactFields& was, const ContactFields& now) {
  const bool same_name = !was.name.empty() && was.name == now.name;
  const bool same_number = !was.tel.empty() && was.tel == now.tel;
  const bool same_street = !was.address.empty() && was.address == now.address;
  return same_name || same_number || same_street;
}

// When exactly one remembered contact whose card is still there is gone from the data file and
// exactly one contact is new, the one was edited into the other, whatever it kept.
void PairTheOneLeftOver(const std::vector<SyncEntry>& entries, Claims& claims, Pairing& pairing) {
  std::vector<size_t> gone;
  for (size_t e = 0; e < entries.size(); ++e) {
    if (pairing.entry_contact[e] < 0 && pairing.entry_card[e] >= 0) gone.push_back(e);
  }
  const auto unclaimed = std::find(claims.claimed.begin(), claims.claimed.end(), false);
  if (gone.size() != 1 || unclaimed == claims.claimed.end() ||
      std::count(claims.claimed.begin(), claims.claimed.end(), false) != 1)
    return;
  pairing.entry_contact[gone[0]] = static_cast<int>(unclaimed - claims.claimed.begin());
  *unclaimed = true;
}

void PairEditedContacts(const std::vector<SyncEntry>& entries, Claims& claims, Pairing& pairing) {
  struct Candidate {
    int score;
    size_t entry;
    size_t contact;
  };
  std::vector<Candidate> candidates;
  for (size_t e = 0; e < entries.size(); ++e) {
    if (pairing.entry_contact[e] >= 0) continue;
    for (size_t r = 0; r < claims.contacts.size(); ++r) {
      if (!claims.claimed[r] && MaySameContact(entries[e].fields, claims.contacts[r]))
        candidates.push_back({EqualFieldCount(entries[e].fields, claims.contacts[r]), e, r});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  for (const Candidate& candidate : candidates) {
    if (pairing.entry_contact[candidate.entry] >= 0 || claims.claimed[candidate.contact]) continue;
    pairing.entry_contact[candidate.entry] = static_cast<int>(candidate.contact);
    claims.claimed[candidate.contact] = true;
  }
}

}  // namespace

Pairing PairEntries(const std::vector<ContactFields>& contacts, const std::vector<VdirFile>& files,
                    const std::vector<CardRead>& cards, const std::vector<SyncEntry>& entries) {
  Pairing pairing{std::vector<int>(entries.size(), -1), std::vector<int>(entries.size(), -1),
                  std::vector<bool>(files.size(), false), std::vector<int>(files.size(), -1)};
  PairCards(files, cards, entries, pairing);
  Claims claims{contacts, std::vector<bool>(contacts.size(), false)};
  auto claim = [&](int& slot, int r) {
    if (r < 0) return;
    slot = r;
    claims.claimed[static_cast<size_t>(r)] = true;
  };
  for (size_t e = 0; e < entries.size(); ++e)
    claim(pairing.entry_contact[e], claims.UnclaimedEqual(entries[e].fields));
  for (size_t e = 0; e < entries.size(); ++e) {
    const int c = pairing.entry_card[e];
    if (pairing.entry_contact[e] >= 0 || c < 0 || !cards[static_cast<size_t>(c)].error.empty()) continue;
    claim(pairing.entry_contact[e], claims.UnclaimedEqual(cards[static_cast<size_t>(c)].fields));
  }
  for (size_t c = 0; c < files.size(); ++c) {
    if (pairing.card_has_entry[c] || !cards[c].error.empty() || cards[c].fields.Empty()) continue;
    claim(pairing.new_card_contact[c], claims.UnclaimedEqual(cards[c].fields));
  }
  PairEditedContacts(entries, claims, pairing);
  PairTheOneLeftOver(entries, claims, pairing);
  return pairing;
}
