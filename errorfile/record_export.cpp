#include "errorfile/record_export.h"

#include <memory>

ExportOutput::ExportOutput(const std::string& path, Output::Report report, bool holdBack)
    : out_(path, std::move(report)), holdBack_(holdBack) {}

void ExportOutput::Pass() {
  if (holdBack_) return;
  out_.Write(piece_);
  piece_.clear();
}

bool ExportOutput::Finish() {
  out_.Write(piece_);
  piece_.clear();
  return out_.Finish();
}

std::vector<std::string> WriteExport(const Format& format, const WriterSettings& settings,
                                     const MessageSource& records, ExportOutput& out,
                                     ExportOutput* companion) {
  const std::unique_ptr<MessageWriter> writer = format.MakeWriter(settings);
  const std::unique_ptr<MessageWriter> companionWriter =
      companion != nullptr ? format.MakeCompanionWriter(settings) : nullptr;
  const auto failed = [&] { return out.Failed() || (companion != nullptr && companion->Failed()); };
  std::vector<std::string> refused;
  writer->Begin(out.Piece());
  if (companion != nullptr) companionWriter->Begin(companion->Piece());
  // Each record is written as it is read: the whole export is never held
  // but where it must be.
  while (const std::optional<Message> message = records()) {
    if (std::optional<std::string> problem = RecordProblem(format, settings, *message)) {
      refused.push_back(std::move(*problem));
      continue;
    }
    // Once a record is refused nothing is written; the pass goes on to
    // name every other.
    if (!refused.empty()) continue;
    writer->Add(out.Piece(), *message);
    out.Pass();
    if (companion != nullptr) {
      companionWriter->Add(companion->Piece(), *message);
      companion->Pass();
    }
    if (failed()) return refused;
  }
  if (refused.empty()) {
    writer->End(out.Piece());
    if (companion != nullptr) companionWriter->End(companion->Piece());
  }
  return refused;
}
