// A desk host for the boot-latency benchmark: answers every request at once
// and prints the wall-clock time (ms since the epoch) of each GET /login.
import { createServer } from "node:http";

const server = createServer((request, response) => {
  if (request.url === "/login") process.stdout.write(`login ${Date.now()}\n`);
  response.writeHead(200, { "Content-Type": "text/html" }).end("<!doctype html><title>desk</title>");
});
server.listen(Number(process.env.PORT || 7480), "127.0.0.1");
process.on("SIGTERM", () => server.close(() => process.exit(0)));
