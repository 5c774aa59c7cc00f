#include "folvex/sign/keychain.h"

namespace folvex_sign::keychain {
namespace {

// This system keeps no Keychain: nothing is found and no keychain file opens. The messages are
// those the Keychain itself gives for the two statuses.
class EmptyStore : public Store {
public:
  Status open_keychain(std::string_view) override {
    return {status_no_such_keychain, "The specified keychain could not be found."};
  }
  Outcome search(bool) override {
    return {{status_item_not_found, "The specified item could not be found in the keychain."}, {}};
  }
};

} // namespace

std::unique_ptr<Store> system_store() { return std::make_unique<EmptyStore>(); }

} // namespace folvex_sign::keychain
