// Copies between the contact table's columns and the sync's values, field by field.
#include "convert/model/table_contacts.h"

#include "store/contact_table.h"

std::vector<ContactFields> TableContacts() {
  std::vector<ContactFields> contacts;
  for (int p = 1; p <= Count; ++p) {
    contacts.push_back({std::string(ContactTable.Names[p].View()), std::string(ContactTable.Cities[p].View()),
                        std::string(ContactTable.Addresses[p].View()),
                        std::string(ContactTable.Tels[p].View())});
  }
  return contacts;
}

void SetTableContacts(const std::vector<ContactFields>& contacts) {
  Count = 0;
  for (const ContactFields& contact : contacts) {
    if (Count == kMaxContacts) break;
    ++Count;
    ContactTable.Names[Count].Assign(contact.name);
    ContactTable.Cities[Count].Assign(contact.city);
    ContactTable.Addresses[Count].Assign(contact.address);
    ContactTable.Tels[Count].Assign(contact.tel);
  }
}
