/*
 * Computes the progress of work made of weighted parts. UpdateWeight turns weights into ratios,
 * process sums the parts by them, and a process_ of 1 overrides that sum. Parts finished without a
 * state of their own share one finished object, which SubProgress therefore replaces before it
 * writes.
 */
#include "data/AsyncState.h"

namespace ib {

void AsyncState::Reset() {
  process_ = 0;
  mainObject_.reset();
  desc.clear();
}

void ComplexAysncState::AddSubstate(std::shared_ptr<AsyncState> asyncState, float weight, bool updateWeight) {
  // The new part has ratio 0 and adds nothing to the progress until UpdateWeight runs.
  substateList.push_back(SubState{0, weight, std::move(asyncState)});
  if (updateWeight) UpdateWeight();
}

void ComplexAysncState::UpdateWeight() {
  float sum = 0;
  for (const SubState& s : substateList) sum += s.weight;
  // Weights 1 and 3 give ratios 0.25 and 0.75; with the parts at 1 and 0.5, process returns 0.625.
  // A zero sum gives ratios of 0 instead of a division by zero.
  for (SubState& s : substateList) s.ratio = sum != 0 ? s.weight / sum : 0;
}

float ComplexAysncState::process() const {
  if (process_ >= 1) return 1;
  float p = 0;
  for (const SubState& s : substateList)
    if (s.asyncState) p += s.ratio * s.asyncState->process();
  return p;
}

bool ComplexAysncState::AllFinished(size_t count) const {
  for (size_t i = 0; i < count && i < substateList.size(); ++i)
    if (!substateList[i].asyncState || !substateList[i].asyncState->isFinish()) return false;
  return true;
}

bool ComplexAysncState::isFinish() {
  if (process_ >= 1) return true;
  // An empty list passes this test, so a record without parts finishes on the first call.
  if (!AllFinished(substateList.size())) return false;
  process_ = 1;
  return true;
}

bool ComplexAysncState::isSubFinish() {
  if (process_ >= 1) return true;
  // With a single part no state is checked and the result is true.
  return AllFinished(substateList.empty() ? 0 : substateList.size() - 1);
}

void ComplexAysncState::SetFinish() {
  for (SubState& s : substateList) {
    if (s.asyncState)
      s.asyncState->SetFinish();
    else
      s.asyncState = finish_();
  }
  process_ = 1;
}

void ComplexAysncState::SubFinish(int index, const Notify& notify) {
  if (index < 0 || static_cast<size_t>(index) >= substateList.size()) return;
  SubState& s = substateList[static_cast<size_t>(index)];
  if (s.asyncState)
    s.asyncState->SetFinish();
  else
    s.asyncState = finish_();
  if (notify) notify(s.asyncState);
}

void ComplexAysncState::SubProgress(int index, float progress, const Notify& notify) {
  if (index < 0 || static_cast<size_t>(index) >= substateList.size()) return;
  SubState& s = substateList[static_cast<size_t>(index)];
  // Writing to the shared finished state would change the progress of every part that holds it, so
  // this part gets a fresh one.
  if (!s.asyncState || s.asyncState == finish_()) s.asyncState = std::make_shared<AsyncState>();
  s.asyncState->set_process(progress);
  if (notify) notify(s.asyncState);
}

std::shared_ptr<AsyncState> ComplexAysncState::Get(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= substateList.size()) return nullptr;
  return substateList[static_cast<size_t>(index)].asyncState;
}

void ComplexAysncState::Set(int index, std::shared_ptr<AsyncState> state) {
  if (index < 0 || static_cast<size_t>(index) >= substateList.size()) return;
  substateList[static_cast<size_t>(index)].asyncState = std::move(state);
}

const std::shared_ptr<AsyncState>& ComplexAysncState::finish_() {
  static const std::shared_ptr<AsyncState> kFinished = [] {
    auto s = std::make_shared<AsyncState>();
    s->SetFinish();
    return s;
  }();
  return kFinished;
}

}  // namespace ib
