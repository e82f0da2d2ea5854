// The converter's way between the contact table and values: the table's contacts as values, and
// the table set from values.
#pragma once

#include <vector>

#include "convert/model/contact_fields.h"

struct Contact;

ContactFields FieldsOf(const Contact& contact);

// Positions 1..Count, in table order.
std::vector<ContactFields> TableContacts();

// Makes the table hold exactly `contacts` (at most kMaxContacts), in that order.
void SetTableContacts(const std::vector<ContactFields>& contacts);
