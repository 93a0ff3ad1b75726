// BTRCALL operation sequences against a small model of a keyed file: key 0
// a unique signed integer that may not change, key 1 a one-byte unsigned
// key with duplicates (insertion order) that may. Every status (0, 4, 5, 7,
// 8, 9, 10) and every record read must be what the model says.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "recman/btrcall.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::uint16_t RecordSize = 8;

struct Record {
  std::int16_t k0 = 0;
  std::uint8_t k1 = 0;
  std::uint8_t payload = 0;
  // The record as the file holds it, the integer low byte first: k0 = -2 is 0xFFFE and gives FE
  // FF. The last four bytes stay zero.
  std::vector<std::uint8_t> Bytes() const {
    const auto u = static_cast<std::uint16_t>(k0);
    return {static_cast<std::uint8_t>(u & 0xFF),
            static_cast<std::uint8_t>(u >> 8),
            k1,
            payload,
            0,
            0,
            0,
            0};
  }
};

// The model: records by insertion number (the engine's id order), and the
// position: the key path, the record it stands on, whether it is current.
struct Model {
  std::map<long, Record> records;
  long nextId = 1;
  bool positioned = false;
  int path = 0;
  // A copy, not a reference into records, so that next and previous can still go on from here once
  // the record is deleted.
  Record at;
  long atId = 0;
  // False after a delete while positioned stays true: update and delete then have no record to
  // work on, but the place in the key order remains.
  bool current = false;

  // Order along a path: (key value, id); key 0 is unique.
  static std::pair<int, long> Order(int path, const Record& r, long id) {
    return path == 0 ? std::pair<int, long>{r.k0, 0} : std::pair<int, long>{r.k1, id};
  }
  // Looks through all records for the one nearest to from in the given direction, from itself left
  // out unless inclusive; without from it finds the first or the last. With orders (1,4), (2,1)
  // and (2,3), going from (2,1) forward gives id 3 and backward id 4. Empty if nothing lies that
  // way.
  std::optional<long> Seek(int onPath, bool forward, std::optional<std::pair<int, long>> from,
                           bool inclusive = false) const {
    std::optional<long> best;
    std::pair<int, long> bestOrder{};
    for (const auto& [id, r] : records) {
      const auto order = Order(onPath, r, id);
      if (from) {
        if (forward && (inclusive ? order < *from : order <= *from)) continue;
        if (!forward && (inclusive ? order > *from : order >= *from)) continue;
      }
      if (!best || (forward ? order < bestOrder : order > bestOrder)) {
        best = id;
        bestOrder = order;
      }
    }
    return best;
  }
};

// 16 bytes for the file, then 16 for each of the two keys, at 16 and 32. Two-byte values are
// stored low byte first, so 1024 needs only its high byte, 4, at offset 3. The positions count
// from 1 and must agree with Record::Bytes.
std::vector<std::uint8_t> CreateBuffer() {
  std::vector<std::uint8_t> buffer(48, 0);
  buffer[0] = RecordSize;
  buffer[3] = 1024 >> 8;
  buffer[4] = 2;
  // Key 0: position 1, length 2, integer.
  buffer[16] = 1;
  buffer[18] = 2;
  buffer[21] = 0x01;
  buffer[26] = 1;
  // Key 1: position 3, length 1, unsigned binary, duplicates, modifiable.
  buffer[32] = 3;
  buffer[34] = 1;
  buffer[36] = 0x01 | 0x02;
  buffer[37] = 0x01;
  buffer[42] = 14;
  return buffer;
}

class Session {
 public:
  Session() {
    // The file is created once per process and later sessions only open it, so records outlast a
    // session and each input has to leave the file empty.
    static const std::string path = [] {
      const std::string p = fuzzsupport::ScratchDir() + "/sequence.dat";
      std::vector<std::uint8_t> buffer = CreateBuffer();
      std::vector<std::uint8_t> name = fuzzsupport::NameKey(p);
      std::array<std::uint8_t, 128> block{};
      auto length = static_cast<std::uint16_t>(buffer.size());
      FUZZ_CHECK(BTRCALL(BTR_OP_CREATE, block.data(), buffer.data(), &length, name.data(),
                         static_cast<std::uint8_t>(name.size()), -1) == BTR_SUCCESS);
      return p;
    }();
    std::vector<std::uint8_t> name = fuzzsupport::NameKey(path);
    std::uint16_t none = 0;
    FUZZ_CHECK(BTRCALL(BTR_OP_OPEN, block_.data(), nullptr, &none, name.data(),
                       static_cast<std::uint8_t>(name.size()), 0) == BTR_SUCCESS);
  }
  ~Session() {
    std::uint16_t none = 0;
    BTRCALL(BTR_OP_CLOSE, block_.data(), nullptr, &none, nullptr, 0, 0);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The record is both input and output: it is brought to 8 bytes before the call and cut to the
  // returned length after it, so comparing it with Record::Bytes checks the length as well.
  std::int16_t Call(std::uint16_t operation, std::vector<std::uint8_t>& record, int path,
                    std::array<std::uint8_t, 2>& key) {
    record.resize(RecordSize);
    std::uint16_t length = RecordSize;
    const std::int16_t status =
        BTRCALL(operation, block_.data(), record.data(), &length, key.data(),
                static_cast<std::uint8_t>(path == 0 ? 2 : 1), static_cast<std::int8_t>(path));
    record.resize(length);
    return status;
  }

 private:
  std::array<std::uint8_t, 128> block_{};
};

// Without an id the call must answer missing, which is 4 for a search by value and 9 for running
// off either end.
void ExpectRead(const Model& model, std::optional<long> id, std::int16_t status,
                const std::vector<std::uint8_t>& record, std::int16_t missing) {
  if (!id) {
    FUZZ_CHECK(status == missing);
    return;
  }
  FUZZ_CHECK(status == BTR_SUCCESS);
  FUZZ_CHECK(record == model.records.at(*id).Bytes());
}

// Moves the model's position as a successful call does. The record must already be in records
// under this id, as at throws otherwise.
void Land(Model& model, int path, long id) {
  model.positioned = true;
  model.path = path;
  model.at = model.records.at(id);
  model.atId = id;
  model.current = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A handle held for the whole run keeps the connection, so each input's
  // own handle, with a fresh position, opens cheaply.
  static Session keeper;
  Session session;
  Model model;
  std::size_t i = 0;
  // Gives 0 once the input is used up, so a step begun on the last byte still has its operands.
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  for (int step = 0; step < 48 && i < size; ++step) {
    const std::uint8_t op = next();
    // The top bit picks the key and the remainder by 9 the operation: 133 is 0x85, so key 1, and
    // 133 = 14 * 9 + 7 makes it an update.
    const int path = (op >> 7) & 1;
    std::vector<std::uint8_t> record(RecordSize, 0);
    std::array<std::uint8_t, 2> key{};
    switch (op % 9) {
      case 0:
      case 1: {  // insert
        // Dividing by 16 leaves only -8 to 7, so that repeated keys come up often. The braces
        // evaluate their parts from left to right, which fixes the byte each field takes.
        Record r{static_cast<std::int16_t>(static_cast<std::int8_t>(next()) / 16), next(), next()};
        r.k1 %= 4;
        record = r.Bytes();
        const std::int16_t status = session.Call(BTR_OP_INSERT, record, path, key);
        bool taken = false;
        for (const auto& [id, other] : model.records)
          taken = taken || other.k0 == r.k0;
        FUZZ_CHECK(status == (taken ? 5 : 0));
        if (!taken) {
          model.records[model.nextId] = r;
          Land(model, path, model.nextId++);
        }
        break;
      }
      case 2: {  // get equal
        const Record probe{static_cast<std::int16_t>(static_cast<std::int8_t>(next()) / 16),
                           static_cast<std::uint8_t>(next() % 4), 0};
        const std::vector<std::uint8_t> bytes = probe.Bytes();
        // Key 1 starts at byte 2 of the record. Its second key byte does not matter, as Call then
        // gives a key length of 1.
        key = {bytes[path == 0 ? 0 : 2], bytes[1]};
        const std::int16_t status = session.Call(BTR_OP_GET_EQUAL, record, path, key);
        std::optional<long> found;
        for (const auto& [id, r] : model.records) {
          // The map runs in rising id order, so among duplicates the first match is the one
          // inserted earliest.
          if (!found && (path == 0 ? r.k0 == probe.k0 : r.k1 == probe.k1)) found = id;
        }
        ExpectRead(model, found, status, record, 4);
        if (found) Land(model, path, *found);
        break;
      }
      case 3:
      case 4: {  // first, last
        const bool first = op % 9 == 3;
        const std::int16_t status = session.Call(first ? 12 : 13, record, path, key);
        const auto found = model.Seek(path, first, std::nullopt);
        ExpectRead(model, found, status, record, 9);
        // A read that finds nothing leaves the model's position as it was, and later steps hold
        // the engine to that.
        if (found) Land(model, path, *found);
        break;
      }
      case 5:
      case 6: {  // next, previous
        const bool forward = op % 9 == 5;
        const std::int16_t status = session.Call(forward ? 6 : 7, record, path, key);
        if (!model.positioned) {
          FUZZ_CHECK(status == BTR_INVALID_POSITIONING);
        } else if (model.path != path) {
          FUZZ_CHECK(status == BTR_DIFFERENT_KEY_NUMBER);
        } else {
          // Starts from the stored copy and id, so it also works after a delete: with key 1 values
          // 0, 1 and 2, deleting the 1 and going forward still gives the 2.
          const auto found = model.Seek(path, forward, Model::Order(path, model.at, model.atId));
          ExpectRead(model, found, status, record, 9);
          if (found) Land(model, path, *found);
        }
        break;
      }
      case 7: {  // update the current record
        // Without a current record a made-up one is sent, and the answer must be invalid
        // positioning whatever it holds.
        Record r = model.current ? model.records.at(model.atId) : Record{};
        const std::uint8_t change = next();
        if (change & 1) r.k0 = static_cast<std::int16_t>(r.k0 + 1);
        // Bit 0 of change decides whether key 0 moves, the other bits move key 1: k1 = 3 and
        // change = 4 give (3 + 2) % 4 = 1 with key 0 left alone.
        r.k1 = static_cast<std::uint8_t>((r.k1 + (change >> 1)) % 4);
        r.payload = next();
        record = r.Bytes();
        const std::int16_t status = session.Call(BTR_OP_UPDATE, record, path, key);
        if (!model.current) {
          FUZZ_CHECK(status == BTR_INVALID_POSITIONING);
        } else if (r.k0 != model.records.at(model.atId).k0) {
          FUZZ_CHECK(status == BTR_KEY_NOT_MODIFIABLE);
        } else {
          FUZZ_CHECK(status == BTR_SUCCESS);
          model.records[model.atId] = r;
          // The position takes the new key value and the path of this call, so a following next
          // goes on from where the record now stands.
          Land(model, path, model.atId);
        }
        break;
      }
      default: {  // delete the current record
        const std::int16_t status = session.Call(BTR_OP_DELETE, record, path, key);
        FUZZ_CHECK(status == (model.current ? 0 : 8));
        if (model.current) {
          // Only current is cleared. The path, the copy and the id stay for next and previous,
          // while a second delete must answer 8.
          model.records.erase(model.atId);
          model.current = false;
        }
        break;
      }
    }
  }
  // Back to empty for the next input, checking the whole contents on the way.
  std::size_t deleted = 0;
  // Taking the first record again each time needs no position from the steps before, and ends when
  // the file is empty.
  for (;;) {
    std::vector<std::uint8_t> record(RecordSize, 0);
    std::array<std::uint8_t, 2> key{};
    const std::int16_t status = session.Call(BTR_OP_GET_FIRST, record, 0, key);
    if (status == BTR_END_OF_FILE) break;
    FUZZ_CHECK(status == BTR_SUCCESS);
    bool known = false;
    for (const auto& [id, r] : model.records)
      known = known || r.Bytes() == record;
    FUZZ_CHECK(known);
    FUZZ_CHECK(session.Call(BTR_OP_DELETE, record, 0, key) == BTR_SUCCESS);
    ++deleted;
  }
  // Key 0 is unique, so the deleted records all differ; as each was known to the model, equal
  // counts mean equal contents.
  FUZZ_CHECK(deleted == model.records.size());
  return 0;
}
