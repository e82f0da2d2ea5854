// The sync's rules on values alone: what happens to a remembered entry given what became of its
// card and of its contact since the last sync (one table), and how a contact changed on both
// sides is merged field by field. They decide; the plan carries the decision out.
#pragma once

#include "convert/model/contact_fields.h"

// What became of one side of a remembered entry since the last sync.
enum class Side { Gone, Unchanged, Changed, Unreadable };

enum class EntryAction {
  LeaveAlone,       // the card cannot be read: the card, the contact and the entry stay
  Merge,            // both are there: MergeFields, the card rewritten with what Peoplex changed
  DeleteContact,    // the card was deleted and the contact is as it was
  KeepWithNewCard,  // the card was deleted but the contact was changed: it gets a new card
  DeleteCard,       // the contact was deleted and the card is as it was
  AddBack,          // the contact was deleted but the card was changed: the card's is added back
  Forget,           // both are gone
};

EntryAction EntryRule(Side card, Side contact);

struct MergedFields {
  ContactFields fields;
  bool conflict = false;  // a field changed on both sides, each its own way: the card's is taken
};

// Field by field: one Peoplex did not change takes the card's; one only Peoplex changed (or both
// changed alike) takes Peoplex's; one both changed differently takes the card's.
MergedFields MergeFields(const ContactFields& peoplex, const ContactFields& remembered,
                         const ContactFields& card);

// How many of the four fields are equal.
int EqualFieldCount(const ContactFields& a, const ContactFields& b);
