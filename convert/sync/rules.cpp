// The table of the entry rule and the field merge.
#include "convert/sync/rules.h"

namespace {

using Field = std::string ContactFields::*;
// MergeFields and EqualFieldCount both walk this table. A contact field missing here would stay at
// its default in a merged contact and would not be counted.
constexpr Field kFields[] = {&ContactFields::name, &ContactFields::city, &ContactFields::address,
                             &ContactFields::tel};

struct EntryRuleRow {
  Side card;
  Side contact;
  EntryAction action;
};

// A contact cannot be unreadable: it is in the data file or it is not.
constexpr EntryRuleRow kEntryRules[] = {
    {Side::Unreadable, Side::Gone, EntryAction::LeaveAlone},
    {Side::Unreadable, Side::Unchanged, EntryAction::LeaveAlone},
    {Side::Unreadable, Side::Changed, EntryAction::LeaveAlone},
    {Side::Unchanged, Side::Unchanged, EntryAction::Merge},
    {Side::Unchanged, Side::Changed, EntryAction::Merge},
    {Side::Changed, Side::Unchanged, EntryAction::Merge},
    {Side::Changed, Side::Changed, EntryAction::Merge},
    {Side::Gone, Side::Unchanged, EntryAction::DeleteContact},
    {Side::Gone, Side::Changed, EntryAction::KeepWithNewCard},
    {Side::Unchanged, Side::Gone, EntryAction::DeleteCard},
    {Side::Changed, Side::Gone, EntryAction::AddBack},
    {Side::Gone, Side::Gone, EntryAction::Forget},
};

}  // namespace

// The table lists each card state against a contact that is gone, unchanged or changed, twelve
// rows in all. Only an unreadable contact finds no row, and falls to the action that alters
// nothing.
EntryAction EntryRule(Side card, Side contact) {
  for (const EntryRuleRow& row : kEntryRules) {
    if (row.card == card && row.contact == contact) return row.action;
  }
  return EntryAction::LeaveAlone;
}

MergedFields MergeFields(const ContactFields& peoplex, const ContactFields& remembered,
                         const ContactFields& card) {
  MergedFields merged;
  for (const Field field : kFields) {
    // With "1" remembered: Peoplex "1" and card "2" give "2"; Peoplex "3" and card "1" give "3";
    // Peoplex "3" and card "2" give "2" and a conflict.
    if (peoplex.*field == remembered.*field) {
      merged.fields.*field = card.*field;
    } else if (card.*field == remembered.*field || card.*field == peoplex.*field) {
      merged.fields.*field = peoplex.*field;
    } else {
      merged.fields.*field = card.*field;
      merged.conflict = true;
    }
  }
  return merged;
}

// Two empty fields count as equal, so contacts that share only blanks still score above 0.
int EqualFieldCount(const ContactFields& a, const ContactFields& b) {
  int equal = 0;
  for (const Field field : kFields) equal += a.*field == b.*field ? 1 : 0;
  return equal;
}
