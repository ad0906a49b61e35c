#include "jobs/package/package_gate.h"

#include "jobs/address_box.h"
#include "pages/cut.h"

namespace kelvrane {

bool PassesPackageGate(const WindowState& state, const JobSettings& settings) {
  if (!state.IsTicked(TickControl::选择框3)) {
    return false;
  }
  // An item that the address names by its id, or a page on the 1688 item host, which was
  // always packaged.
  const ItemAddress item = ReadEntry(state.GetText(TextControl::编辑框4), settings);
  return item.itemId.has_value() ||
         (item.marketplace != nullptr && item.kind == AddressKind::ItemPage);
}

bool IsAlibaba1688Address(const WindowState& state, const JobSettings& settings) {
  return Contains(state.GetText(TextControl::编辑框4), settings.domain1688);
}

}  // namespace kelvrane
