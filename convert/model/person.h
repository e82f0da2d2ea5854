// One person as another address book describes it, before it becomes a contact: the parts of the
// name, every postal address and every telephone number with its preference, all in UTF-8. The
// readers fill it; the mapping to the four fields decides what is kept.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Lower ranks are preferred; an entry nobody marked as preferred has kNotPreferred.
constexpr int kMostPreferred = 1;
constexpr int kNotPreferred = 101;

struct PostalAddress {
  std::string street;
  std::string extended;  // the second address line, used when the street is empty
  std::string locality;
  int rank = kNotPreferred;
  int line = 0;           // where its property begins in the file, counted from 1
  int content_line = -1;  // its content line among the text's, counted from 0 (vCard only)
};

struct PhoneNumber {
  std::string number;
  int rank = kNotPreferred;
  int line = 0;
  int content_line = -1;
};

struct Person {
  int line = 0;  // where the card or row begins in its file, counted from 1
  std::string family_name;
  std::string given_name;
  std::string formatted_name;
  std::vector<PostalAddress> addresses;
  std::vector<PhoneNumber> phones;
};

// A reader's answer: the people read, or where and why the input is damaged.
struct ReadResult {
  std::vector<Person> people;
  std::string error;   // empty when the input was read whole
  int error_line = 0;  // the line the error is on; 0 when it is on no line of the file
};

// Where a reader hands each person as soon as it is read; the reader may reuse it afterwards.
using PersonSink = std::function<void(Person&)>;
