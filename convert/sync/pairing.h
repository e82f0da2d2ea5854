// Finding again, for each entry the last sync remembered, its card and its contact. A card is found
// by its UID, wherever it is now; by its file name only when its UID is not known. A contact of
// the data file carries no identity, so each one is found through the entry: a contact equal to
// what the entry remembers is unchanged; one equal to what its card says now already took the
// card's change; then a new card equal to a contact pairs with it (so a sync that was cut short
// after writing it does not write it twice); and last a contact that still has the remembered
// name, or number, or street and city, is that entry's contact, edited (the one agreeing in more
// fields first).
#pragma once

#include <vector>

#include "convert/io/sync_state.h"
#include "convert/io/vdir.h"
#include "convert/mapping/vcard_card.h"
#include "convert/model/contact_fields.h"

struct Pairing {
  std::vector<int> entry_card;        // for each entry, its card's index, or -1 when it is gone
  std::vector<int> entry_contact;     // for each entry, its contact's index, or -1 when it is gone
  std::vector<bool> card_has_entry;   // for each card, whether an entry has it
  std::vector<int> new_card_contact;  // for each card no entry has: the contact equal to it, or -1
};

// `cards` are `files` read, one for one.
Pairing PairEntries(const std::vector<ContactFields>& contacts, const std::vector<VdirFile>& files,
                    const std::vector<CardRead>& cards, const std::vector<SyncEntry>& entries);
