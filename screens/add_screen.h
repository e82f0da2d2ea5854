// Main menu key "1": the entry form that appends one contact.
#pragma once

void AddContactScreen();
