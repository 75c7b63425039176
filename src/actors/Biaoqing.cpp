#include "actors/Biaoqing.h"

#include "platform/ComponentRegistry.h"
#include "platform/Renderer.h"

namespace ib {

namespace {
// The six face floats in the order of the rows below.
const char* kFaceFloats[6] = {"_a_bc1", "_b_c1", "_c_d", "_b_e", "_run", "_run_2"};
// Expression rows 1..7; -1 keeps the current value.
constexpr float kRows[7][6] = {
    {0, 0, 0, 0, 0, 0},    // 1 neutral
    {1, 0, 0, 0, 0, 0},    // 2 smiling
    {1, 1, 0, 0, 0, 0},    // 3 crying
    {-1, -1, 0, 0, 1, 0},  // 4 effort
    {-1, -1, 0, 0, 1, 1},  // 5 second effort frame
    {1, 1, 1, 0, 0, 0},    // 6 dazed
    {1, 0, 0, 1, 0, 0},    // 7 surprised
};
}  // namespace

void Biaoqing::SetBiaoqing(int i) {
  Renderer* r = biaoqing.get();
  if (!r || i < 1 || i > 7) return;
  Material* m = r->material();
  // The running faces never cover a smile or tears.
  if ((i == 4 || i == 5) && (m->GetFloat("_a_bc1") == 1 || m->GetFloat("_b_c1") == 1)) return;
  for (int k = 0; k < 6; ++k)
    if (kRows[i - 1][k] >= 0) m->SetFloat(kFaceFloats[k], kRows[i - 1][k]);
}

static RegisterComponent<Biaoqing> kBiaoqingReg("Biaoqing", [](auto& f) {
  f.Field("biaoqing", &Biaoqing::biaoqing);
  f.Method("SetBiaoqing", &Biaoqing::SetBiaoqing);
});

}  // namespace ib
