#include "jobs/package/package_gate.h"

#include "pages/cut.h"

namespace kelvrane {

namespace {

constexpr std::string_view kItemIdMarker = "id=";

}  // namespace

bool PassesPackageGate(const WindowState& state, const JobSettings& settings) {
  if (!state.IsTicked(TickControl::选择框3)) {
    return false;
  }
  if (Contains(state.GetText(TextControl::编辑框4), kItemIdMarker)) {
    return true;
  }
  return Contains(state.GetText(TextControl::编辑框4), settings.itemHost1688);
}

bool IsAlibaba1688Address(const WindowState& state, const JobSettings& settings) {
  return Contains(state.GetText(TextControl::编辑框4), settings.domain1688);
}

}  // namespace kelvrane
