// What the page takes of fflate: its zip, as the global fflate.zip that send.js calls.
export { zip } from "fflate";
