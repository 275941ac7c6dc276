// A socket message as an object, or null for one that is not a JSON object: such a frame is ignored and
// the connection goes on.
function parseSocketMessage(data) {
  try {
    const message = JSON.parse(data);
    return message && typeof message === "object" ? message : null;
  } catch {
    return null;
  }
}
