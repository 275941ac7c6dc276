// Records, inside the page, every frame it sends over its WebSockets and every reply it receives:
// the real gateway keeps no record of what a page asked for. Installed before the page's own script.
// `window.brovantheFrames.holdHistory` set to true keeps requests for earlier lines (snapshots and
// watches with a first line) from leaving the page, as if the connection had gone before their replies:
// they are recorded as held, not as sent.
// `holdReplies` set to true keeps what the gateway sends from the page's own listeners (it is recorded
// all the same) until it is set to false again, when the page gets it all in order: replies that a slow
// network would bring together.
function installRecorder() {
  const frames = {
    sent: [], held: [], received: [], sockets: [], holdHistory: false, holdReplies: false, heldReplies: [],
  };
  window.brovantheFrames = frames;
  const PageWebSocket = window.WebSocket;
  window.WebSocket = class extends PageWebSocket {
    constructor(...args) {
      super(...args);
      frames.sockets.push(this);
      // Recorded as it comes, held or not.
      super.addEventListener("message", (event) => {
        try {
          frames.received.push(JSON.parse(event.data));
        } catch {
          frames.received.push({ type: null, text: String(event.data) });
        }
      });
    }

    addEventListener(type, listener, options) {
      if (type !== "message") return super.addEventListener(type, listener, options);
      return super.addEventListener(type, (event) => {
        if (frames.holdReplies) frames.heldReplies.push(() => listener.call(this, event));
        else listener.call(this, event);
      }, options);
    }

    send(data) {
      const message = JSON.parse(data);
      const asksLines = message.type === "snapshot" || message.type === "watch";
      if (frames.holdHistory && asksLines && message.start_line !== null) {
        frames.held.push(message);
        return;
      }
      frames.sent.push(message);
      super.send(data);
    }
  };
}

export class FrameRecorder {
  static async install(page) {
    await page.addInitScript(installRecorder);
    return new FrameRecorder(page);
  }

  constructor(page) {
    this.page = page;
  }

  // The messages of `type` the page sent, in order.
  sent(type) {
    return this.page.evaluate((wanted) => window.brovantheFrames.sent.filter(
      (message) => message.type === wanted), type);
  }

  async count(type) {
    return (await this.sent(type)).length;
  }

  // The messages of `type` that `holdHistory` kept from the gateway, in order.
  held(type) {
    return this.page.evaluate((wanted) => window.brovantheFrames.held.filter(
      (message) => message.type === wanted), type);
  }

  // The text of every `input` message, joined.
  async inputs() {
    return (await this.sent("input")).map((message) => message.data).join("");
  }

  received(type) {
    return this.page.evaluate((wanted) => window.brovantheFrames.received.filter(
      (message) => message.type === wanted), type);
  }

  // The views the gateway pushed, in order, each with every field of its view (`lines` only those
  // that changed, for changes).
  async views() {
    return this.page.evaluate(() => window.brovantheFrames.received.filter(
      (message) => message.type === "view" || message.type === "view_changes").map((message) => message.view));
  }

  forget() {
    return this.page.evaluate(() => {
      window.brovantheFrames.sent.length = 0;
      window.brovantheFrames.held.length = 0;
      window.brovantheFrames.received.length = 0;
    });
  }

  // Closes the page's connection as a network failure would; the gateway keeps running.
  dropConnection() {
    return this.page.evaluate(() => window.brovantheFrames.sockets.at(-1).close());
  }

  // Holds what the gateway sends from the page, or hands the page all that was held, in order.
  holdReplies(hold) {
    return this.page.evaluate((value) => {
      const frames = window.brovantheFrames;
      frames.holdReplies = value;
      if (!value) for (const deliver of frames.heldReplies.splice(0)) deliver();
    }, hold);
  }

  // Forgets what was held and holds no more: replies that a lost connection never brought.
  loseHeldReplies() {
    return this.page.evaluate(() => {
      const frames = window.brovantheFrames;
      frames.holdReplies = false;
      frames.heldReplies.length = 0;
    });
  }

  holdHistory(hold) {
    return this.page.evaluate((value) => { window.brovantheFrames.holdHistory = value; }, hold);
  }
}
