#include <algorithm>
#include <memory>
#include <variant>

#include "core/base64.hpp"
#include "core/image.hpp"
#include "core/worker_pool.hpp"
#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"

namespace qev::shell {
namespace {

using nlohmann::json;
using SharedImage = std::shared_ptr<const image::Image>;

// Decoding and encoding large images take a while: they run here, off the
// main thread, so the window keeps answering. Bounded, like every pool.
WorkerPool& image_workers() {
  static auto* pool = new WorkerPool(2, 16);
  return *pool;
}

// Bytes as pages have them: an array of numbers (Array.from of a
// Uint8Array), or the same bytes in base64.
std::string bytes_argument(const OperationArgs& args, std::string_view key) {
  const json& value = args.value(key);
  if (value.is_string()) {
    auto decoded = base64::decode(value.get_ref<const std::string&>());
    if (!decoded) throw OperationError("Invalid argument `" + std::string(key) + "`: not base64");
    return *decoded;
  }
  if (!value.is_array())
    throw OperationError("Invalid argument `" + std::string(key) +
                         "`: expected an array of bytes or a base64 string");
  std::string bytes;
  bytes.reserve(value.size());
  for (const json& item : value) {
    if (!item.is_number_unsigned() || item.get<unsigned>() > 255)
      throw OperationError("Invalid argument `" + std::string(key) +
                           "`: expected an array of bytes or a base64 string");
    bytes += static_cast<char>(item.get<unsigned>());
  }
  return bytes;
}

// Makes the image on a worker; back on the main thread it becomes a resource
// of the document, if the document is still there.
void make_image(OperationRequest& request, std::function<Result<image::Image>()> make) {
  request.owner();
  // The worker reaches the shell only through work the queue runs: the queue
  // outlives the shell, and runs nothing once the shell is gone.
  BaseShell* shell = &request.shell;
  auto queue = request.shell.shared_queue();
  auto responder = request.responder;
  std::string document = request.call.document;
  bool queued =
      image_workers().try_run([shell, queue, responder, document, make = std::move(make)] {
        auto made = std::make_shared<Result<image::Image>>(make());
        queue->post([shell, responder, document, made] {
          if (!*made) {
            responder->reject(made->error());
            return;
          }
          try {
            const std::string& owner = shell->session().owner(document);
            auto image = std::make_shared<image::Image>(std::move(made->value()));
            std::size_t bytes = image->rgba.size();
            responder->resolve(json_text(
                shell->session().resources().add(owner, ResourceKind::image, image, bytes)));
          } catch (const OperationError& error) {
            responder->reject(error.what());
          }
        });
      });
  if (!queued) request.responder->reject("Too many images are being read at once; try again");
}

// An image the calling page has no room for is refused from its header,
// before it is decoded; the room is checked again as the image is added.
image::Limits room_of(const OperationRequest& request) {
  PageResources::Room room = request.shell.session().resources().room(request.owner());
  image::Limits limits;
  limits.max_rgba_bytes = room.bytes;
  limits.no_room = std::move(room.refusal);
  return limits;
}

SharedImage held_image(const OperationRequest& request) {
  return request.shell.session().resources().get<const image::Image>(
      request.call.document, request.args.resource(), ResourceKind::image);
}

}  // namespace

void with_shown_icon(OperationRequest& request, SharedImage icon,
                     std::function<void(SharedImage)> show) {
  if (!icon || std::max(icon->width, icon->height) <= kIconSide) {
    show(std::move(icon));
    return;
  }
  auto queue = request.shell.shared_queue();
  auto responder = request.responder;
  bool queued = image_workers().try_run([queue, responder, icon, show = std::move(show)] {
    auto shown = std::make_shared<const image::Image>(image::fit_within(*icon, kIconSide));
    queue->post([responder, shown, show] {
      try {
        show(shown);
      } catch (const OperationError& error) {
        responder->reject(error.what());
      }
    });
  });
  if (!queued) request.responder->reject("Too many images are being read at once; try again");
}

void add_image_operations(OperationTable& table) {
  // {width, height} makes a transparent image; with `rgba`, those pixels.
  table.emplace("image.new", [](OperationRequest& request) {
    auto width = static_cast<std::uint64_t>(request.args.integer("width", 0, UINT32_MAX));
    auto height = static_cast<std::uint64_t>(request.args.integer("height", 0, UINT32_MAX));
    // Refused before any pixel is made when it cannot fit what the page may
    // hold; sizes past what an image may be are refused by the image itself.
    if (std::uint64_t pixels = width * height; pixels <= PageResources::kBytesTotal / 4)
      request.shell.session().resources().check_room(request.call.document, pixels * 4);
    if (!request.args.has("rgba")) {
      make_image(request, [width, height] { return image::blank(width, height); });
      return;
    }
    std::string bytes = bytes_argument(request.args, "rgba");
    make_image(request, [width, height, bytes = std::move(bytes)] {
      return image::from_rgba(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), width, height);
    });
  });
  table.emplace("image.from_bytes", [](OperationRequest& request) {
    std::string bytes = bytes_argument(request.args, "bytes");
    make_image(request, [bytes = std::move(bytes), limits = room_of(request)] {
      return image::decode(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), limits);
    });
  });
  // The one file a page may have read: an image, by path, regular files only.
  table.emplace("image.from_path", [](OperationRequest& request) {
    std::string path = request.args.text("path");
    make_image(request, [path = std::move(path), limits = room_of(request)] {
      return image::read_file(path, limits);
    });
  });
  table.emplace("image.size", answer_now([](OperationRequest& request) {
                  SharedImage image = held_image(request);
                  return json{{"width", image->width}, {"height", image->height}};
                }));
  // The pixels as base64 text: a page turns it into a Uint8Array in one line.
  table.emplace("image.rgba", [](OperationRequest& request) {
    SharedImage image = held_image(request);
    auto responder = request.responder;
    bool queued = image_workers().try_run([image, responder] {
      responder->resolve(json_text(base64::encode(std::string_view(
          reinterpret_cast<const char*>(image->rgba.data()), image->rgba.size()))));
    });
    if (!queued) responder->reject("Too many images are being read at once; try again");
  });
}

}  // namespace qev::shell
