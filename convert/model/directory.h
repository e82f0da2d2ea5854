// The directory as the import and the sync build it: the contacts as values, in table order,
// some marked deleted, and the one rule of adding: a contact is added unless one equal to it is
// there or the directory already holds kMaxContacts. It knows nothing of files.
#pragma once

#include <string>
#include <vector>

#include "convert/model/contact_fields.h"

enum class Addition { Added, AlreadyThere, Full };

class Directory {
 public:
  Directory() = default;
  explicit Directory(std::vector<ContactFields> contacts);

  Addition Add(const ContactFields& contact);
  // True when a contact not deleted, other than the one at `except`, equals `contact`.
  bool Holds(const ContactFields& contact, int except = -1) const;
  bool IsFull() const;

  int Size() const { return static_cast<int>(contacts_.size()); }
  const ContactFields& At(int index) const { return contacts_[static_cast<size_t>(index)]; }
  bool IsDeleted(int index) const { return deleted_[static_cast<size_t>(index)]; }
  void Replace(int index, const ContactFields& contact) { contacts_[static_cast<size_t>(index)] = contact; }
  void Delete(int index);
  // The contacts not deleted, in order.
  std::vector<ContactFields> Contacts() const;

 private:
  std::vector<ContactFields> contacts_;
  std::vector<bool> deleted_;
  int live_ = 0;
};

// "the directory holds 300", for the messages of a full directory.
std::string FullDirectoryText();
