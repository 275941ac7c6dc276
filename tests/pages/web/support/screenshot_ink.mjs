// Whether a screenshot shows ink (text) inside a box: more than 200 of its pixels differ clearly from
// the box's background. The PNG is decoded in a scratch page of `context`.
import fs from "node:fs";

export async function screenshotHasInk(context, pngFile, box, { scale = 1, background }) {
  const probe = await context.newPage();
  try {
    const dataUrl = `data:image/png;base64,${fs.readFileSync(pngFile).toString("base64")}`;
    return await probe.evaluate(async ({ dataUrl, box, scale, background }) => {
      const image = new Image();
      image.src = dataUrl;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(Math.round(box.x * scale), Math.round(box.y * scale),
        Math.round(box.width * scale), Math.round(box.height * scale)).data;
      let ink = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        const distance = Math.abs(pixels[i] - background[0]) + Math.abs(pixels[i + 1] - background[1]) +
          Math.abs(pixels[i + 2] - background[2]);
        if (distance > 120) ink += 1;
      }
      return ink > 200;
    }, { dataUrl, box, scale, background });
  } finally {
    await probe.close();
  }
}
