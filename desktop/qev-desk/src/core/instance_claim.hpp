#pragma once

#include <memory>
#include <optional>
#include <string>

// What makes a process the one instance of the application for its user, and
// how a later start reaches that instance. One file per platform, chosen by
// the build, each by a means no file left in the support folder can break:
// Linux an abstract socket named for the user, the Mac a lock in the user's
// own temporary folder. The protocol on top is single_instance.hpp's.
namespace qev::proc::detail {

// Held for as long as it lives; the system lets go of it however the process
// ends.
class InstanceClaim {
 public:
  virtual ~InstanceClaim() = default;
  // A listening socket on which later starts reach this instance; -1 when
  // none can be had. Owned by the claim.
  virtual int listen() = 0;
  // Later starts are refused from now on; the claim itself holds until it is
  // destroyed.
  virtual void stop_listening() = 0;
};

struct ClaimAttempt {
  std::unique_ptr<InstanceClaim> held;  // this process is the one instance
  // Whether another instance runs cannot be told: why, naming the path or
  // name that stands in the way.
  std::optional<std::string> problem;
  // Neither: another instance holds the claim.
};

// Tries once, without waiting. One claim for each user and support folder.
ClaimAttempt try_claim(const std::string& support_folder);

struct HolderConnection {
  int fd = -1;  // connected to the instance holding the claim; -1: none answers
  std::optional<std::string> problem;  // what answers is not this user's instance
};

HolderConnection connect_to_holder(const std::string& support_folder);

// What names the claim of a support folder: the same for every build, so that
// a relaunched new build finds the old one ending. Hexadecimal digits.
std::string instance_key(const std::string& support_folder);

}  // namespace qev::proc::detail
