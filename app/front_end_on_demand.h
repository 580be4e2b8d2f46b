// A front end chosen when start-up first has something to show: a background check with nothing new shows
// nothing, and so opens no display and loads no dialogs.
#pragma once

#include <functional>
#include <memory>

#include "engine/front_end.h"

namespace ovl {

class FrontEndOnDemand : public FrontEnd {
 public:
  // `choose` is called once, at the first call that needs a front end, and must return one.
  explicit FrontEndOnDemand(std::function<std::unique_ptr<FrontEnd>()> choose);

  // Kept until a front end is chosen, which then dresses its dialogs before anything else. The settings must
  // outlive this start-up (they are those of the run the update dialog gets).
  void PrepareSkin(Settings& settings) override;
  ServerChoice RunCheck(const UpdateCheck& check) override;
  void ShowNotice(Notice notice) override;
  void ShowNothingNew(const Offer& offer) override;
  void ShowNoServerAccepted(NoServerCause cause) override;
  void ShowSigningFault(SigningFault fault) override;
  void ShowAnotherCopyRunning(bool windowRaised) override;
  DialogEnd RunUpdateDialog(const RunInputs& inputs) override;

 private:
  FrontEnd& Get();

  std::function<std::unique_ptr<FrontEnd>()> choose_;
  std::unique_ptr<FrontEnd> chosen_;
  Settings* settings_ = nullptr;  // the settings to dress the dialogs by, until a front end is chosen
};

}  // namespace ovl
