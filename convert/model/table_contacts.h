// The sync's one way into the contact table: the table's contacts as values, and the table set
// from values. Nothing else of the sync knows how the store keeps its contacts.
#pragma once

#include <vector>

#include "convert/model/contact_fields.h"

// Positions 1..Count, in table order.
std::vector<ContactFields> TableContacts();

// Makes the table hold exactly `contacts` (at most 300), in that order.
void SetTableContacts(const std::vector<ContactFields>& contacts);
