/*
 * Cuts the byte stream coming from the PC into records and turns each into a PcEvent. A record is
 * a mark, a kind letter, text fields up to a newline and, for some kinds, a binary payload. Input
 * may be split anywhere: Feed appends it to pending_, and TakeOne removes a record only when it is
 * whole. Bytes that belong to no known record are collected in stray_.
 */
#include "host/on_pc/pc_output.h"

#include <sstream>

#include "pcdos/run_block.h"

namespace onpc {

namespace {

host::Screen ScreenOf(const uint8_t *b) {
  host::Screen s;
  // Each cell is two bytes, low byte first: 41h 07h becomes 0741h.
  for (int i = 0; i < host::Columns * host::Rows; ++i)
    s.cells[i] = uint16_t(b[2 * i] | b[2 * i + 1] << 8);
  const uint8_t *tail = b + pcdos::ScreenCells * 2;
  s.cursorColumn = tail[0];
  s.cursorRow = tail[1];
  s.cursorVisible = tail[2] != 0;
  s.hebrewLetters = tail[3] != 0;
  return s;
}

}  // namespace

void PcOutput::Feed(const uint8_t *data, size_t size,
                    std::vector<PcEvent> &events) {
  pending_.insert(pending_.end(), data, data + size);
  // One chunk may complete several records, so this goes on until the front one is incomplete.
  while (TakeOne(events)) {
  }
}

// One record from the front of pending_; false when it is not complete.
bool PcOutput::TakeOne(std::vector<PcEvent> &events) {
  size_t start = 0;
  while (start < pending_.size() && pending_[start] != pcdos::RecordMark)
    stray_ += char(pending_[start++]);
  pending_.erase(pending_.begin(), pending_.begin() + long(start));
  size_t end = 0;
  while (end < pending_.size() && pending_[end] != '\n') ++end;
  if (end >= pending_.size() || pending_.size() < 2) return false;
  const char kind = char(pending_[1]);
  std::string fields(pending_.begin() + 2, pending_.begin() + long(end));
  // Stays 0 for kinds that end at their newline.
  size_t payload = 0;
  PcEvent e;
  std::istringstream in(fields);
  switch (kind) {
    case pcdos::KeyWait: {
      e.kind = PcEvent::Kind::KeyWait;
      int check = 0;
      in >> std::hex >> check >> e.tail;
      e.check = check != 0;
      break;
    }
    case pcdos::Screen:
      e.kind = PcEvent::Kind::Screen;
      payload = pcdos::ScreenBytes;
      break;
    case pcdos::Exit:
      e.kind = PcEvent::Kind::Exit;
      in >> std::hex >> e.exitCode;
      break;
    case pcdos::File: {
      e.kind = PcEvent::Kind::File;
      // Read as unsigned because >> into a uint8_t would take a single character, not a number.
      // The payload size is hexadecimal too: 200 means 512 bytes.
      unsigned attributes = 0;
      in >> std::hex >> attributes >> payload >> e.text;
      e.attributes = uint8_t(attributes);
      break;
    }
    case pcdos::Failure:
      e.kind = PcEvent::Kind::Failure;
      e.text = fields.size() > 1 ? fields.substr(1) : fields;
      break;
    case pcdos::Done:
      e.kind = PcEvent::Kind::Done;
      break;
    case pcdos::Geometry:
      e.kind = PcEvent::Kind::Geometry;
      in >> std::hex >> e.drive >> e.cylinders >> e.heads >> e.sectors;
      break;
    default:
      // An unknown kind loses its whole line to stray_, without the newline; true lets Feed go on
      // with what follows.
      stray_ += std::string(pending_.begin(), pending_.begin() + long(end));
      pending_.erase(pending_.begin(), pending_.begin() + long(end + 1));
      return true;
  }
  // Nothing has been removed yet, so the header is simply parsed again on the next Feed. With the
  // newline at index 20 and 512 payload bytes, 533 bytes are needed.
  if (pending_.size() < end + 1 + payload) return false;
  // Points into pending_, so the body must be copied out before the erase below.
  const uint8_t *body = pending_.data() + end + 1;
  if (e.kind == PcEvent::Kind::Screen) e.screen = ScreenOf(body);
  if (e.kind == PcEvent::Kind::File) e.bytes.assign(body, body + payload);
  pending_.erase(pending_.begin(), pending_.begin() + long(end + 1 + payload));
  events.push_back(std::move(e));
  return true;
}

}  // namespace onpc
