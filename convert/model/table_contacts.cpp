// Copies between the contact table's columns and the sync's values, field by field.
#include "convert/model/table_contacts.h"

#include "store/contact_table.h"

// Fields leave the table as strings of their own and go back by position, counted from 1 to Count.
ContactFields FieldsOf(const Contact& contact) {
  return {std::string(contact.Name.View()), std::string(contact.City.View()),
          std::string(contact.Address.View()), std::string(contact.Tel.View())};
}

std::vector<ContactFields> TableContacts() {
  std::vector<ContactFields> contacts;
  for (int p = 1; p <= Count; ++p) contacts.push_back(FieldsOf(ContactAt(ContactTable, p)));
  return contacts;
}

void SetTableContacts(const std::vector<ContactFields>& contacts) {
  // Count is both the write position and the final size: raised before a slot is filled, it puts
  // the first contact at 1, and contacts beyond kMaxContacts are dropped.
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
