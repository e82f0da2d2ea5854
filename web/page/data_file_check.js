// The check of a file given to "Open peoplex.dat...", before anything is replaced: the program's
// own rules for its data file, on the record layout the program shares with the page.
import {kAddressBytes, kCityBytes, kMaxContacts, kNameBytes, kRecordBytes, kTelBytes} from './shared_constants.js';

const kFields = [['name', kNameBytes], ['city', kCityBytes], ['address', kAddressBytes], ['number', kTelBytes]];

// What keeps `bytes` from being a data file by the program's own rules (whole records, each text's
// length within its places, at most kMaxContacts records); null when nothing does.
export function dataFileProblem(bytes) {
  const size = bytes.length.toLocaleString('en-US');
  if (bytes.length % kRecordBytes !== 0) return 'not a Peoplex file: ' + size + ' bytes is not a multiple of ' + kRecordBytes;
  const records = bytes.length / kRecordBytes;
  if (records > kMaxContacts) return records + ' persons, more than the ' + kMaxContacts + ' Peoplex keeps';
  for (let record = 0; record < records; record += 1) {
    let at = record * kRecordBytes;
    for (const [field, places] of kFields) {
      if (bytes[at] > places) {
        return 'not a Peoplex file: record ' + (record + 1) + ' has a ' + field + ' of ' + bytes[at] +
            ' letters in ' + places + ' places';
      }
      at += 1 + places;
    }
  }
  return null;
}

