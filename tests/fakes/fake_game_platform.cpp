/*
 * Plays a game platform from memory: users, game records, source archives and the sites released
 * from them. The loopback server hands each request to answer(), which waits while the path is
 * held, then takes the main mutex and prefers a canned reply over its own routing. A game is
 * created first, then its archive is uploaded, and release() unpacks that upload into `sites`,
 * where serve_site() finds the files; without an upload a release is refused. Holding has a mutex
 * of its own, so a test can count and release waiting requests while the server is blocked on one.
 */
#include "fakes/fake_game_platform.h"

#include <boost/url/parse.hpp>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "app/online/games/starter_page.h"
#include "fakes/zip_bytes.h"

namespace brovanthe::fakes {
namespace {

using json = nlohmann::json;

HttpReply reply_json(json body, int status = 200) { return {status, body.dump()}; }
HttpReply refusal(int status, std::string_view message) { return reply_json({{"error", message}}, status); }

std::string content_type_of(std::string_view file) {
  const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"},         {".png", "image/png"},      {".svg", "image/svg+xml"}};
  for (const auto& [extension, type] : types) {
    if (file.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace

// `mutex` guards the platform's content and `hold_mutex` the hold fields. The two are not held
// together, so they need no locking order. `server` is declared last and so destroyed first, while
// the handlers' data still exists.
struct FakeGamePlatform::State {
  Options options;
  std::mutex mutex;
  std::map<std::string, std::deque<HttpReply>> canned;
  std::map<std::string, std::string> user_names;
  std::vector<json> games;
  std::map<std::string, std::string> sources;
  // What arrived over HTTP, and what release() unpacks. An upload also replaces the entry in
  // `sources`, but set_source() fills `sources` alone, so an archive set that way can be
  // downloaded but not released.
  std::map<std::string, std::string> uploads;
  // "/play/{id}/test" and "/play/{id}" to the archive they serve.
  std::map<std::string, std::map<std::string, std::string>> sites;
  int next_game = 1;
  // Apart from `mutex`: a test asks how many requests wait while they wait.
  mutable std::mutex hold_mutex;
  std::condition_variable hold_changed;
  std::set<std::string> held_paths;
  std::size_t held = 0;
  std::unique_ptr<LoopbackHttpServer> server;

  void wait_while_held(const std::string& path) {
    std::unique_lock lock(hold_mutex);
    if (!held_paths.contains(path)) return;
    ++held;
    // Waiting gives up `hold_mutex`, which lets held_requests() and release_held_requests() in
    // meanwhile. The condition is checked again on each wakeup, so a spurious one does not let the
    // request through.
    hold_changed.wait(lock, [&] { return !held_paths.contains(path); });
    --held;
  }

  void log(const std::string& line) {
    if (options.log != nullptr) *options.log << "[fake game platform] " << line << std::endl;
  }

  // The pointer goes into `games` and may dangle after the next push_back, so use it under the
  // same lock and do not keep it.
  json* find_game(const std::string& id) {
    for (json& game : games) {
      if (game["id"] == id) return &game;
    }
    return nullptr;
  }

  std::string add_game(const std::string& user_id, const std::string& name, const std::string& slug,
                       std::uint64_t price) {
    const std::string id = "game-" + std::to_string(next_game++);
    games.push_back({{"id", id},
                     {"userId", user_id},
                     {"name", name},
                     {"slug", slug},
                     {"priceCents", price},
                     {"status", "draft"}});
    log("created game " + id + " (" + slug + ") of " + user_id);
    return id;
  }

  HttpReply answer(const ReceivedRequest& request) {
    const auto url = boost::urls::parse_origin_form(request.target);
    if (!url) return refusal(400, "bad target");
    // The path comes without its query, so a hold or canned reply for /api/games also matches
    // /api/games?userId=a.
    const std::string path = url->path();
    // Must come before `mutex` is taken: a held request would otherwise block add_game(),
    // reply_next() and the other locking calls of the test.
    wait_while_held(path);
    std::lock_guard lock(mutex);
    if (auto found = canned.find(path); found != canned.end() && !found->second.empty()) {
      HttpReply reply = std::move(found->second.front());
      found->second.pop_front();
      return reply;
    }
    // Parsed for every request, ZIP uploads included. A body that is not JSON becomes a discarded
    // value without throwing, and the JSON handlers refuse it through is_object().
    const json body = json::parse(request.body, nullptr, false);
    std::vector<std::string> parts;
    for (const auto& segment : url->segments()) parts.push_back(segment);
    if (request.method == "POST" && path == "/api/login") return login(body);
    if (request.method == "POST" && path == "/api/users") return register_user(body);
    if (request.method == "GET" && path == "/api/games") {
      const auto user = url->params().find("userId");
      return list_games(user == url->params().end() ? "" : (*user).value);
    }
    if (request.method == "POST" && path == "/api/games") return create_game(body);
    if (parts.size() == 4 && parts[0] == "api" && parts[1] == "games" && parts[3] == "source") {
      if (request.method == "GET") return download(parts[2]);
      if (request.method == "POST") return upload(parts[2], request);
    }
    if (request.method == "POST" && parts.size() == 4 && parts[0] == "api" && parts[1] == "games" &&
        (parts[3] == "upload-test" || parts[3] == "publish")) {
      return release(parts[2], parts[3] == "publish");
    }
    if (request.method == "GET" && parts.size() >= 3 && parts[0] == "play") return serve_site(parts);
    return refusal(404, "not found");
  }

  // The password must be a string but is not compared with anything. An id that was not registered
  // is given back as its own name.
  HttpReply login(const json& body) {
    if (!body.is_object() || !body.value("id", json()).is_string() ||
        !body.value("password", json()).is_string())
      return refusal(400, "id and password required");
    const std::string id = body["id"];
    const auto name = user_names.find(id);
    return reply_json({{"user", {{"id", id}, {"name", name == user_names.end() ? id : name->second}}}});
  }

  HttpReply register_user(const json& body) {
    if (!body.is_object() || !body.value("email", json()).is_string() ||
        !body.value("name", json()).is_string())
      return refusal(400, "email and name required");
    const std::string email = body["email"];
    // The e-mail address serves as the user id; registering it again replaces the name.
    user_names[email] = body["name"];
    log("registered " + email);
    return reply_json({{"user", {{"id", email}, {"name", body["name"]}}}});
  }

  HttpReply list_games(const std::string& user_id) {
    json listed = json::array();
    for (const json& game : games) {
      if (game["userId"] == user_id) listed.push_back(game);
    }
    return reply_json({{"games", listed}});
  }

  // The parser stores non-negative integers as unsigned, so a price of 0 passes while -1 and 1.5
  // are refused.
  HttpReply create_game(const json& body) {
    if (!body.is_object() || !body.value("userId", json()).is_string() ||
        !body.value("slug", json()).is_string() || !body.value("name", json()).is_string() ||
        !body.value("priceCents", json()).is_number_unsigned())
      return refusal(400, "userId, name, slug and priceCents required");
    const std::string id = add_game(body["userId"], body["name"], body["slug"], body["priceCents"]);
    return reply_json({{"game", *find_game(id)}});
  }

  HttpReply download(const std::string& id) {
    const json* game = find_game(id);
    if (game == nullptr) return refusal(404, "no such game");
    HttpReply reply{200, {}, "application/zip"};
    if (auto source = sources.find(id); source != sources.end()) {
      reply.body = source->second;
    } else {
      const std::string name = (*game)["name"];
      // Built anew for each download and not stored, so uploaded_source() stays empty and a
      // release is still refused.
      reply.body = make_zip({{"index.html", starter_page_html(name, (*game)["slug"].get<std::string>())}});
    }
    return reply;
  }

  // Both maps change only after read_zip() has accepted the bytes, so release() unpacks archives
  // that were already read once without an exception.
  HttpReply upload(const std::string& id, const ReceivedRequest& request) {
    if (find_game(id) == nullptr) return refusal(404, "no such game");
    if (request.header("Content-Type") != "application/zip") return refusal(415, "a ZIP archive is expected");
    try {
      (void)read_zip(request.body);
    } catch (const std::exception&) {
      return refusal(400, "not a ZIP archive");
    }
    uploads[id] = request.body;
    sources[id] = request.body;
    log("received source of " + id + " (" + std::to_string(request.body.size()) + " bytes)");
    return reply_json({{"ok", true}});
  }

  HttpReply release(const std::string& id, bool publish) {
    json* game = find_game(id);
    if (game == nullptr) return refusal(404, "no such game");
    const auto upload = uploads.find(id);
    if (upload == uploads.end()) return refusal(409, "no source uploaded");
    const std::string site = publish ? "/play/" + id : "/play/" + id + "/test";
    // Replaces the site's whole file map, so files missing from the new archive disappear. For
    // game-1 the keys are /play/game-1/test and /play/game-1, so a new test build leaves the
    // published files as they were.
    sites[site] = read_zip(upload->second);
    (*game)["status"] = publish ? "published" : "testing";
    const std::string url = server->base_url() + site + "/index.html";
    log((publish ? "published " : "test build of ") + id + " at " + url);
    return reply_json({{"game", *game}, {publish ? "publishedUrl" : "testUrl", url}});
  }

  // /play/{id}/test/{file...} or /play/{id}/{file...}
  HttpReply serve_site(const std::vector<std::string>& parts) {
    // "test" may also be a folder of the published archive. /play/game-1/test/a.js means a.js of
    // the test build if there is one, else test/a.js of the published site.
    const bool test =
        parts.size() >= 4 && parts[2] == "test" && sites.contains("/play/" + parts[1] + "/test");
    const std::string site = "/play/" + parts[1] + (test ? "/test" : "");
    const auto files = sites.find(site);
    if (files == sites.end()) return refusal(404, "not released");
    std::string file;
    // Joins the rest of the path into the archive's entry name: /play/game-1/js/app.js gives
    // js/app.js. A bare /play/game-1 gives an empty name, with no fallback to index.html.
    for (std::size_t i = test ? 3 : 2; i < parts.size(); ++i) file += (file.empty() ? "" : "/") + parts[i];
    const auto found = files->second.find(file);
    if (found == files->second.end()) return refusal(404, "no such file");
    return {200, found->second, content_type_of(file)};
  }
};

FakeGamePlatform::FakeGamePlatform() : FakeGamePlatform(Options{}) {}

FakeGamePlatform::FakeGamePlatform(Options options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  state_->server = std::make_unique<LoopbackHttpServer>(
      state_->options.port,
      [state = state_.get()](const ReceivedRequest& request) { return state->answer(request); });
  state_->log("serving on " + base_url());
}

// A held request waits without a time limit, so it is let go before the members, the server among
// them, are destroyed.
FakeGamePlatform::~FakeGamePlatform() { release_held_requests(); }

std::string FakeGamePlatform::base_url() const { return state_->server->base_url(); }

void FakeGamePlatform::reply_next(std::string path, int status, std::string body, std::string content_type) {
  std::lock_guard lock(state_->mutex);
  state_->canned[std::move(path)].push_back({status, std::move(body), std::move(content_type)});
}

std::string FakeGamePlatform::add_game(const std::string& user_id, const std::string& name,
                                       const std::string& slug) {
  std::lock_guard lock(state_->mutex);
  return state_->add_game(user_id, name, slug, 0);
}

void FakeGamePlatform::set_source(const std::string& game_id, std::string archive) {
  std::lock_guard lock(state_->mutex);
  state_->sources[game_id] = std::move(archive);
}

std::optional<std::string> FakeGamePlatform::uploaded_source(const std::string& game_id) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->uploads.find(game_id);
  if (found == state_->uploads.end()) return std::nullopt;
  return found->second;
}

void FakeGamePlatform::delay_replies(std::chrono::milliseconds delay) {
  state_->server->delay_replies(delay);
}

// Does not catch a request that has already passed wait_while_held(), so call it before the
// request is sent.
void FakeGamePlatform::hold_requests(std::string path) {
  std::lock_guard lock(state_->hold_mutex);
  state_->held_paths.insert(std::move(path));
}

std::size_t FakeGamePlatform::held_requests() const {
  std::lock_guard lock(state_->hold_mutex);
  return state_->held;
}

void FakeGamePlatform::release_held_requests() {
  {
    std::lock_guard lock(state_->hold_mutex);
    // Cleared under the lock so that a waiter cannot miss the change between checking its
    // condition and going to sleep. All waiters are then woken, since they may wait for different
    // paths.
    state_->held_paths.clear();
  }
  state_->hold_changed.notify_all();
}

std::vector<ReceivedRequest> FakeGamePlatform::requests() const { return state_->server->requests(); }

std::vector<ReceivedRequest> FakeGamePlatform::requests_for(std::string_view target) const {
  return state_->server->requests_for(target);
}

}  // namespace brovanthe::fakes
