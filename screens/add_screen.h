// Main menu key "1": the entry form that appends one contact.
#pragma once

void AddContactScreen();

// A quit request or a checked stop that comes while the form is being typed drops the contact the
// form appended; at any other time this does nothing.
void DropUnfinishedContact();
