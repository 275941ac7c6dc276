// A WebSocket client of /ws for the tests' own requests (Node 20 has no WebSocket client built in).
import WebSocket from "ws";

export class GatewayClient {
  static async open(url) {
    const socket = new WebSocket(url);
    const client = new GatewayClient(socket);
    await new Promise((resolve, reject) => {
      socket.once("open", resolve);
      socket.once("error", reject);
    });
    await client.next();
    return client;
  }

  constructor(socket) {
    this.socket = socket;
    this.replies = [];
    this.waiters = [];
    socket.on("message", (data) => {
      const reply = JSON.parse(data.toString("utf8"));
      const waiter = this.waiters.shift();
      if (waiter) waiter(reply);
      else this.replies.push(reply);
    });
  }

  next() {
    if (this.replies.length > 0) return Promise.resolve(this.replies.shift());
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  // Sends one message and gives its one reply.
  request(message) {
    this.socket.send(JSON.stringify(message));
    return this.next();
  }

  close() {
    this.socket.close();
  }
}
