/*
 * Holds the pages' UI texts in one compile-time table and produces them for one language as JSON.
 * ui_text_catalog resolves the locale, walks the table once and picks one of two columns per row;
 * ui_text_catalog_json then turns that catalog into the object text that the boot script embeds.
 * The table is constant and each call builds its own catalog, so calls share no changing state. A
 * further language needs a column here, a choice in ui_text_catalog, a tag in resolve_ui_locale
 * and an entry in the boot script's statements.
 */
#include "pages/ui_text_catalog.h"

#include <nlohmann/json.hpp>

#include "pages/ui_locale.h"

namespace brovanthe::pages {

namespace {

// One row of the table: a key and its text in both languages. The views point at string literals,
// which live as long as the program, so nothing here owns or frees memory. A row written with only
// two strings still compiles and leaves chinese empty, so each new row needs all three.
struct UiText {
  // Has to be unique in the table: emplace keeps the entry already there, so of two rows with one
  // key the first would win. It is also the member name in the JSON, so renaming it changes what a
  // script has to look up.
  std::string_view key;
  // Marks such as {port} and {} are passed on as they stand and nothing here fills them in, so
  // both languages of a row need the same ones.
  std::string_view english;
  std::string_view chinese;
};

// Grouped by the page feature that uses them; the map sorts them for writing.
constexpr UiText kUiTexts[] = {
    // Menus and path history.
    {"newMenu", "Create Game", "创建游戏"},
    {"historyMenu", "My Games", "我的"},
    {"chooseFolder", "Select folder to open", "选择目录后打开"},
    {"noHistory", "No history", "暂无历史"},
    {"noSessionId", "No session id", "无 session id"},
    {"copyId", "Copy ID", "复制ID"},
    {"confirm", "Confirm", "确认"},
    {"cancel", "Cancel", "取消"},
    {"deleteHistory", "Delete history", "删除历史"},
    {"openHistoryFailed", "Failed to open history item", "历史项目打开失败"},
    {"deleteHistoryFailed", "Failed to delete history item", "历史项目删除失败"},
    {"noSavedGameHistory", "No saved game-dev history.", "没有保存的游戏开发历史。"},
    // Pane buttons.
    {"paneFullscreen", "Full screen", "窗口全屏"},
    {"paneRestore", "Exit full screen", "退出全屏"},
    // Recharge dialog.
    {"rechargeTitle", "Recharge", "充值"},
    {"rechargeTabRecharge", "Recharge", "充值"},
    {"rechargeTabTraffic", "Traffic", "流量"},
    {"close", "x", "x"},
    {"currentBalance", "Current balance", "当前余额"},
    {"totalRecharge", "Total recharged", "累计充值"},
    {"totalConsume", "Total spent", "累计消费"},
    {"directPay", "Direct pay", "直接支付"},
    {"buyRechargeCode", "Buy recharge code", "购买充值码"},
    {"payNow", "Pay now", "立即支付"},
    {"rechargeCode", "Recharge code", "充值码"},
    {"redeemNow", "Redeem", "立即兑换"},
    {"method_wechat", "WeChat", "微信"},
    {"method_alipay", "Alipay", "支付宝"},
    {"method_stripe", "Stripe", "Stripe"},
    {"method_paypal", "PayPal", "PayPal"},
    // Recharge statuses.
    {"readingBalance", "Reading balance...", "正在读取余额..."},
    {"balanceRefreshFailed", "Failed to refresh balance", "余额刷新失败"},
    {"preparingRecharge", "Preparing recharge account...", "正在准备充值账户..."},
    {"recharging", "Recharging...", "正在充值..."},
    {"rechargeDone", "Recharge complete.", "充值完成。"},
    {"rechargeFailed", "Recharge failed", "充值失败"},
    {"shopUrlMissing", "Recharge code shop URL is not configured", "请先配置充值码购买链接"},
    {"creatingPayment", "Creating payment order...", "正在创建支付订单..."},
    {"paymentFailed", "Failed to create payment order", "支付订单创建失败"},
    {"paymentCreated", "Payment order created", "订单已创建"},
    {"amountRange", "Recharge amount must be between 1 and 100 yuan", "充值金额必须在 1-100 元之间"},
    {"orderId", "Order", "订单"},
    // Traffic (token usage) tab.
    {"trafficTotalCalls", "Total calls", "总调用次数"},
    {"trafficTotalTokens", "Total tokens", "总 Token 数"},
    {"trafficInputTokens", "Input tokens", "输入 Token 数"},
    {"trafficOutputTokens", "Output tokens", "输出 Token 数"},
    {"trafficMonthlyTrend", "Monthly trend", "月度趋势"},
    {"trafficRecentMonths", "Last 12 months", "最近 12 个月"},
    {"readingTraffic", "Reading traffic stats...", "正在读取流量统计..."},
    {"trafficRefreshFailed", "Failed to read traffic stats", "流量统计读取失败"},
    {"trafficNoData", "No traffic data", "暂无流量数据"},
    // Game platform sign-in and sign-up.
    {"velmoraLoginTitle", "Sign in to Velmora game development platform", "登录 Velmora 游戏开发平台"},
    {"velmoraRegisterTitle", "Create a Velmora account", "创建 Velmora 账号"},
    {"velmoraLoginSubtitle", "", ""},
    {"velmoraRegisterSubtitle", "", ""},
    {"velmoraLoginFooter", "velmora.games - Develop your dream game through chat.",
     "velmora.games 用聊天的方式开发自己心仪的梦想游戏"},
    {"velmoraEmail", "Email", "邮箱"},
    {"velmoraPassword", "Password", "密码"},
    {"velmoraName", "Name", "姓名"},
    {"velmoraEmailPlaceholder", "player@example.com", "player@example.com"},
    {"velmoraPasswordPlaceholder", "Enter your password", "请输入密码"},
    {"velmoraRegisterPasswordPlaceholder", "Choose a password", "请设置密码"},
    {"velmoraNamePlaceholder", "Alex Chen", "Alex Chen"},
    {"velmoraLoginAction", "Sign in", "登录"},
    {"velmoraRegisterAction", "Create account", "注册"},
    {"velmoraNoAccount", "Don't have an account?", "还没有账号？"},
    {"velmoraHasAccount", "Already have an account?", "已有账号？"},
    {"velmoraCreateOne", "Create one", "立即注册"},
    {"velmoraSignIn", "Sign in", "去登录"},
    // Relay dialog.
    {"relayUnavailable", "The relay service cannot be reached: no captcha came",
     "无法连接中继服务，未能获取验证码"},
    {"relayOff", "The relay is off: enabled = false under [relay] in agent.toml",
     "中继已关闭：agent.toml 的 [relay] 中 enabled = false"},
    {"relayOffNoQr", "The relay is off: there is no QR code to pair a phone with",
     "中继已关闭：没有可供手机配对的二维码"},
    {"relayOffLocalNetwork",
     "A phone on the same network opens /control on port {port} of this computer instead.",
     "同一网络中的手机可改为打开本机 {port} 端口上的 /control 页面。"},
    {"captchaNotReady", "No captcha yet: wait for its image", "验证码尚未获取，请等待验证码图片"},
    // Terminal panes.
    {"connectionLost", "Disconnected", "未连接"},
    {"paneWatching", "Watching", "观察中"},
    {"programEnded", "Ended", "断开"},
    {"inputNotSent", "Not sent: the connection to the gateway is down, reconnecting",
     "未发送：与网关的连接已断开，正在重连"},
    {"inputRefusedProgramEnded", "Not sent: the program has ended", "未发送：程序已结束"},
    // What a game agent's pane says at its top when it starts without its account token; {} is why.
    {"quenderlyTokenMissing",
     "Quenderly starts without its Pallastro account token, which could not be prepared: {}. It may ask you "
     "to "
     "sign in.",
     "未能准备 Pallastro 账户令牌：{}。Quenderly 在没有令牌的情况下启动，可能会要求登录。"},
    // The control page.
    {"controlHint",
     "Swipe up or down to switch windows; one is shown at a time. Tap the terminal to type or paste.",
     "上下滑动切换窗口，当前一次只显示一个窗口。点击终端后可直接输入、粘贴。"},
    {"controlWindowIndex", "Window", "窗口"},
    {"connected", "Connected", "已连接"},
    {"controlNoWindows", "No windows to control", "当前没有可控制的窗口"},
    {"storyCommand", "Command", "命令"},
    {"storyTitle", "Title", "标题"},
    {"storyFolder", "Folder", "路径"},
    {"storySwipeHint", "Swipe up or down to switch", "上滑下滑切换窗口"},
    {"storyActive", "Current window", "当前窗口"},
    {"storySwipeIn", "Swipe here to enter", "滑动进入"},
    {"savedTranscriptShown", "Saved conversation, not the live terminal. End returns to the terminal",
     "已保存的对话记录，不是实时终端。按 End 返回终端"},
};

}  // namespace

UiTextCatalog ui_text_catalog(std::string_view locale) {
  // Resolving first applies the same rules as for the page's own locale: "EN" picks the English
  // column and "fr" the Chinese one.
  const bool english = resolve_ui_locale(locale) == "en";
  UiTextCatalog catalog;
  for (const UiText& text : kUiTexts) {
    // For "en" the row of confirm becomes confirm -> Confirm. The map orders the entries by key,
    // so rows can be moved between groups without changing the result.
    catalog.emplace(text.key, english ? text.english : text.chinese);
  }
  return catalog;
}

std::string ui_text_catalog_json(const UiTextCatalog& catalog) {
  // nlohmann's object is a std::map as well, so the byte order of keys carries over.
  nlohmann::json object = nlohmann::json::object();
  // Bytes decide the order, not letters regardless of case: payNow comes before paymentCreated
  // because N (0x4E) is below m (0x6D). As the target starts as an empty object and not as null,
  // an empty catalog still gives {}.
  for (const auto& [key, text] : catalog) object[key] = text;
  // Without arguments dump writes everything on one line with no spaces and leaves non-ASCII
  // characters as UTF-8. It throws on a string that is not valid UTF-8, so the table's literals
  // have to be compiled as UTF-8.
  return object.dump();
}

}  // namespace brovanthe::pages
