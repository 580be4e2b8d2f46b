/*
 * Puts off building the real front end until a call has something to show, then forwards that call
 * and later ones to it. PrepareSkin alone builds nothing: before the choice it leaves the settings
 * for Get, which passes them on before the pending call goes through.
 */
#include "app/front_end_on_demand.h"

#include <utility>

namespace ovl {

FrontEndOnDemand::FrontEndOnDemand(std::function<std::unique_ptr<FrontEnd>()> choose)
    : choose_(std::move(choose)) {}

FrontEnd& FrontEndOnDemand::Get() {
  if (!chosen_) {
    chosen_ = choose_();
    // Null when something is shown before PrepareSkin, as the notice of another running copy is.
    if (settings_ != nullptr) chosen_->PrepareSkin(*settings_);
    settings_ = nullptr;
  }
  return *chosen_;
}

void FrontEndOnDemand::PrepareSkin(Settings& settings) {
  if (chosen_) {
    chosen_->PrepareSkin(settings);
  } else {
    settings_ = &settings;
  }
}

ServerChoice FrontEndOnDemand::RunCheck(const UpdateCheck& check) {
  return Get().RunCheck(check);
}

void FrontEndOnDemand::ShowNotice(Notice notice) {
  Get().ShowNotice(notice);
}

void FrontEndOnDemand::ShowNothingNew(const Offer& offer) {
  Get().ShowNothingNew(offer);
}

void FrontEndOnDemand::ShowNoServerAccepted(NoServerCause cause) {
  Get().ShowNoServerAccepted(cause);
}

void FrontEndOnDemand::ShowSigningFault(SigningFault fault) {
  Get().ShowSigningFault(fault);
}

void FrontEndOnDemand::ShowAnotherCopyRunning(bool windowRaised) {
  Get().ShowAnotherCopyRunning(windowRaised);
}

DialogEnd FrontEndOnDemand::RunUpdateDialog(const RunInputs& inputs) {
  return Get().RunUpdateDialog(inputs);
}

}  // namespace ovl
