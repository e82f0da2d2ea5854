// The directory's one rule of adding, for the import and the sync alike.
#include "convert/model/directory.h"

#include "store/contact_table.h"

// Contacts and their deletion marks sit in two vectors of equal length, and a deletion only sets a
// mark, so an index stays valid while live_ counts the unmarked entries.
Directory::Directory(std::vector<ContactFields> contacts)
    : contacts_(std::move(contacts)), deleted_(contacts_.size(), false), live_(Size()) {}

Addition Directory::Add(const ContactFields& contact) {
  // The duplicate test comes first, so a full directory still answers AlreadyThere for a contact
  // it holds.
  if (Holds(contact)) return Addition::AlreadyThere;
  if (IsFull()) return Addition::Full;
  contacts_.push_back(contact);
  deleted_.push_back(false);
  ++live_;
  return Addition::Added;
}

bool Directory::Holds(const ContactFields& contact, int except) const {
  for (int i = 0; i < Size(); ++i) {
    if (i != except && !IsDeleted(i) && At(i) == contact) return true;
  }
  return false;
}

bool Directory::IsFull() const { return live_ >= kMaxContacts; }

void Directory::Delete(int index) {
  // A second Delete of the same index must not lower live_ again.
  if (IsDeleted(index)) return;
  deleted_[static_cast<size_t>(index)] = true;
  --live_;
}

std::vector<ContactFields> Directory::Contacts() const {
  std::vector<ContactFields> live;
  for (int i = 0; i < Size(); ++i) {
    if (!IsDeleted(i)) live.push_back(At(i));
  }
  return live;
}

std::string FullDirectoryText() { return "the directory holds " + std::to_string(kMaxContacts); }
