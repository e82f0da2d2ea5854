// Fuzz target of the card a sync rewrites: any bytes read as a card without a fault, and a card
// that reads is still one readable card, keeping its UID, after each of its four fields is
// rewritten.
#include <cstdint>
#include <string_view>

#include "convert/mapping/vcard_card.h"
#include "fuzz/person_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const CardRead card = ReadCard(bytes);
  if (!card.error.empty()) return 0;
  CheckPerson(card.person);
  const ContactFields now = {"Novak Ana", "Ljubljana", "Trubarjeva 1", "01 234"};
  const std::string rewritten = RewrittenCard(bytes, card, card.fields, now, "20261225T000000Z");
  const CardRead back = ReadCard(rewritten);
  Check(back.error.empty());
  Check(back.uid == card.uid);
  return 0;
}
